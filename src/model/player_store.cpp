/*
 * Reads, writes and removes the player's files in the documents folder. The save and session paths
 * are looked up in config on each call through configPath, so a changed config takes effect at
 * once. The store keeps no copy of the contents: read returns a decoded record or nothing, and
 * callers supply what is written.
 */
#include "model/player_store.hpp"

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "PLAYER";

// The files reset forgets, besides the save and session files.
constexpr const char* kResetFiles[] = {"has_played", "playlists_list", "scores_to_upload.json"};
constexpr const char* kAbTestFiles[] = {"usk", "experiments.json"};

}  // namespace

PlayerStore::PlayerStore(const engine::Files& files, const Value& config, Log& log)
    : files_(files), config_(config), log_(log) {}

// A name that is missing, not a string or empty gives the fallback, so the path is never empty.
std::string PlayerStore::configPath(const char* key, const char* fallback) const {
  const Value& value = field(field(config_, "player"), key);
  return value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>() : fallback;
}

std::string PlayerStore::profilePath() const { return configPath("profilePath", "player_profile.json"); }
std::string PlayerStore::cookiePath() const { return configPath("cookiePath", "connection_cookie.json"); }

std::optional<Value> PlayerStore::read() const {
  const std::string path = profilePath();
  const auto text = files_.read(path, engine::Folder::Documents);
  // Five bytes or fewer, such as "{}" or "null", count as no save at all and are not kept aside.
  if (!text || text->size() <= 5) return std::nullopt;
  // Valid JSON that is not an object, such as [1, 2, 3], is treated below like a broken file.
  if (auto saved = engine::parseJson(*text); saved && saved->is_object()) return saved;
  // Kept aside once so that a broken file can be looked at; the player starts afresh.
  const std::string aside = path + ".corrupt";
  // The first broken copy is kept; later ones do not replace it.
  if (!files_.exists(aside, engine::Folder::Documents)) files_.write(aside, *text, engine::Folder::Documents);
  log_.write(kTag, "The save file does not decode; starting from the defaults", 3);
  return std::nullopt;
}

void PlayerStore::write(const Value& record) const {
  // The result only decides the log line; the caller is not told of a failure.
  if (saveJSON(files_, record, profilePath())) log_.write(kTag, "Saved !");
}

bool PlayerStore::setCookie(const std::string& sessionToken, const std::string& objectId) const {
  // These are the two keys PlayerSignIn::getInfo reads back from a session record.
  return saveJSON(files_, Value{{"sessionToken", sessionToken}, {"objectId", objectId}}, cookiePath());
}

void PlayerStore::deleteCookie() const { files_.remove(cookiePath(), engine::Folder::Documents); }

// A ".corrupt" copy set aside by read is not among the files removed.
void PlayerStore::removeAll() const {
  files_.remove(profilePath(), engine::Folder::Documents);
  for (const char* name : kResetFiles) files_.remove(name, engine::Folder::Documents);
  deleteCookie();
  for (const char* name : kAbTestFiles) files_.remove(name, engine::Folder::Documents);
}

}  // namespace vantrel
