#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace engine {
class Files;
}

namespace vantrel {

class Log;

// The player's files in the documents folder: the save file "player_profile.json", the
// session file "connection_cookie.json", and the other files a reset forgets. Names come
// from config `player` (read at every call).
class PlayerStore {
 public:
  PlayerStore(const engine::Files& files, const Value& config, Log& log);

  std::string profilePath() const;
  std::string cookiePath() const;

  // The decoded save file; a file that does not decode is kept aside once.
  std::optional<Value> read() const;
  // Replaces the save file with the record.
  void write(const Value& record) const;

  // False when the session file cannot be written.
  bool setCookie(const std::string& sessionToken, const std::string& objectId) const;
  void deleteCookie() const;

  // The save and session files, the first-play marker, the category cache, the upload
  // queue and the A/B-testing files; the settings store and the tutorial marker stay.
  void removeAll() const;

 private:
  std::string configPath(const char* key, const char* fallback) const;

  const engine::Files& files_;
  const Value& config_;
  Log& log_;
};

}  // namespace vantrel
