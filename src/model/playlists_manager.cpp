/*
 * Holds the category list in memory, filled first from a cache file and later from the backend.
 * Both sources pass through setPlaylists, which merges by label, creates folders and rewrites the
 * cache, so a cached list is filtered exactly as a fresh one. A refresh then walks the merged list
 * one download at a time and settles the caller's deferred after the last. Callbacks that outlive
 * the manager are stopped by a weak pointer to alive_.
 */
#include "model/playlists_manager.hpp"

#include <algorithm>

#include "core/enums.hpp"
#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "engine/core/loop.hpp"
#include "engine/io/json.hpp"
#include "model/record_fields.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {

// A text of five bytes or fewer counts as no cache: "[]" has two, so it is neither parsed nor
// removed as damaged.
constexpr std::size_t kMinCacheLength = 5;

// Ids name folders: only plain ids, so a record can never reach outside "playlists".
bool isPlainId(const std::string& id) {
  // An empty id would otherwise pass the loop and name the parent folder itself.
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void ensureCategoryFolder(const engine::Files& files, Log& log, const std::string& objectId) {
  if (!isPlainId(objectId)) {
    log.write("PLAYLISTS", "No folder for the category id \"" + objectId + "\"", 3);
    return;
  }
  const std::string name = std::string(PlaylistsManager::kFolder) + "/" + objectId;
  if (files.exists(name, engine::Folder::Documents)) return;
  files.createFolder(PlaylistsManager::kFolder, engine::Folder::Documents);
  files.createFolder(name, engine::Folder::Documents);
}

}  // namespace

PlaylistsManager::PlaylistsManager(const ModelServices& app) : app_(app) { load(); }

PlaylistsManager::~PlaylistsManager() { *alive_ = false; }

// The pointer leads into the vector: a later merge may overwrite the category behind it or move
// the storage, so don't keep it across setPlaylists.
const Playlist* PlaylistsManager::getPlaylist(const std::string& objectId) const {
  for (const Playlist& p : playlists) {
    if (p.objectId == objectId) return &p;
  }
  return nullptr;
}

void PlaylistsManager::setPlaylists(const Value& list) {
  if (!list.is_array()) return;
  for (const Value& record : list) {
    if (!record.is_object()) continue;
    const std::string label = records::text(record, "label");
    auto known = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.label == label; });
    // Every category that has appeared gets its folder, also one that takes a known label.
    ensureCategoryFolder(app_.files, app_.log, records::text(record, "objectId"));
    // A new label enters at the end and only when online; a known one is rebuilt in its old
    // position even from an offline record. Labels absent from the list stay in memory.
    if (known == playlists.end()) {
      if (records::flag(record, "online")) playlists.emplace_back(record, app_.config);
    } else {
      *known = Playlist(record, app_.config);
    }
  }
  // The raw list is stored, offline records included. A failed write costs only the cache, as the
  // merge in memory stands.
  if (!saveJSON(app_.files, list, kCacheFile)) app_.log.write("PLAYLISTS", "Could not write the category cache", 3);
}

void PlaylistsManager::load() {
  const auto text = app_.files.read(kCacheFile, engine::Folder::Documents);
  if (!text || text->size() <= kMinCacheLength) return;
  const auto list = engine::parseJson(*text);
  if (!list || !list->is_array()) {
    // Damaged: it would be refused at every start.
    app_.log.write("PLAYLISTS", "The category cache does not decode: removed", 3);
    removeFile(app_.files, kCacheFile);
    return;
  }
  setPlaylists(*list);
}

void PlaylistsManager::refresh(Deferred deferred, const std::string&) {
  // The weak pointer expires when the manager's alive_ member is destroyed, so a late answer
  // returns before it touches `this`.
  std::weak_ptr<bool> alive = alive_;
  app_.serverAPI.request("playlists", {{"order", "-weight"}}, [this, alive, deferred](bool isError, const Value& data) {
    if (alive.expired()) return;
    if (isError) {
      app_.log.write("PLAYLISTS", "Error refreshing " + data.dump(), 4);
      deferred.fail(data);
      return;
    }
    if (!data.is_array()) {
      app_.log.write("PLAYLISTS", "Error refreshing: the answer is no list", 4);
      deferred.fail(Value{{"code", -2}, {"error", "the category list is not a list"}});
      return;
    }
    setPlaylists(data);
    downloadFrom(0, deferred);
  });
}

void PlaylistsManager::downloadFrom(std::size_t index, Deferred deferred) {
  // The size is read again at each step, so categories added meanwhile are visited too. An empty
  // catalogue succeeds at once.
  if (index >= playlists.size()) {
    deferred.success(toInt(Status::OK));
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  Promise step(app_.loop, [this, index](Deferred d, const Values&) { playlists[index].download(d, app_.loop); });
  step.and_then([this, alive, index, deferred](Deferred, const Values&) {
    if (!alive.expired()) downloadFrom(index + 1, deferred);
  });
}

}  // namespace vantrel
