#pragma once

#include <functional>
#include <string>

namespace vantrel {

class PlaylistsManager;

// What the model records reach beyond their own data: the category catalogue and
// the avatar model's random free avatar. The player owns it for the whole run;
// records keep a pointer to it, so it must outlive them.
struct ModelContext {
  const PlaylistsManager* playlists = nullptr;
  // An avatar code made of free items and colours; empty text when missing.
  std::function<std::string()> randomAvatar;
};

}  // namespace vantrel
