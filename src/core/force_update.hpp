#pragma once

#include "core/value.hpp"

namespace engine {
class Files;
class Native;
}  // namespace engine

namespace vantrel {

class LocalStorage;
struct CoreServices;
class PopupHooks;
class TextSource;

// What the forced update clears and whom it tells. Only the files and config are
// required: without a settings store nothing is marked, without popups no overlay
// closes, without the device's dialogs no alert shows, without texts the keys show.
struct ForceUpdateContext {
  const engine::Files& files;
  const Value& config;
  LocalStorage* settings = nullptr;
  PopupHooks* popups = nullptr;
  engine::Native* native = nullptr;
  const TextSource* texts = nullptr;
};

// For composition roots: the context over the shell's set as it stands now.
ForceUpdateContext forceUpdateContextOf(const CoreServices& shell);

// This build is too old for the backend: marks the settings store, deletes the
// player's cached state, closes the loading overlay and shows the one-button alert
// that opens the store page. Safe to call again.
void forceUpdate(const ForceUpdateContext& context);

// Deletes the player's state files (profile, category list, upload queue, session);
// the settings store, the categories' folders and the tutorial marker stay.
void resetCache(const engine::Files& files, const Value& config);

}  // namespace vantrel
