#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "model/model_context.hpp"
#include "model/playlist.hpp"

namespace vantrel {

// The category catalogue: the backend's categories merged by label, cached in the
// documents file "playlists_list" so that the list is there at start offline.
class PlaylistsManager {
 public:
  static constexpr const char* kCacheFile = "playlists_list";
  static constexpr const char* kFolder = "playlists";

  // Reads the cache at once.
  explicit PlaylistsManager(const ModelServices& app);
  ~PlaylistsManager();
  PlaylistsManager(const PlaylistsManager&) = delete;
  PlaylistsManager& operator=(const PlaylistsManager&) = delete;

  std::vector<Playlist> playlists;  // catalogue order

  // The category with that id; null when unknown.
  const Playlist* getPlaylist(const std::string& objectId) const;
  // Merges a backend list by label and writes it whole to the cache.
  void setPlaylists(const Value& list);
  void load();
  // "playlists" from the backend, merged; then every category's download in order;
  // success(Status::OK), or fail(the backend's error) leaving everything as it was.
  // Home passes the player's country, which plays no part.
  void refresh(Deferred deferred, const std::string& country = {});

 private:
  void downloadFrom(std::size_t index, Deferred deferred);

  const ModelServices& app_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
