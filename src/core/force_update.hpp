#pragma once

namespace vantrel {

// This build is too old for the backend: marks the settings store, deletes the
// player's cached state, closes the loading overlay and shows the one-button alert
// that opens the store page. Safe to call again.
void forceUpdate();

// Deletes the player's state files (profile, category list, upload queue, session);
// the settings store, the categories' folders and the tutorial marker stay.
void resetCache();

}  // namespace vantrel
