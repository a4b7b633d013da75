#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/media/audio.hpp"

namespace engine {
class Files;
}

namespace vantrel {

class Log;
class PopupHooks;

// The sound effects by name, loaded from "assets/sounds/" 10 ms after start (the
// first frames find none yet) and kept for the whole run.
class Sounds {
 public:
  static constexpr double kLoadDelayMs = 10;

  // Audio may be missing (no device): every effect then fails to load.
  Sounds(engine::Loop& loop, engine::Audio* audio, const engine::Files& files, Log& log);
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  // Loads "assets/sounds/" + file under name; false (and no handle) when it fails.
  bool addSound(const std::string& name, const std::string& file);
  // The eight effects, every one tried; one warning line when any failed.
  void loadAll();

  // The handle to play, nothing before loading or for an effect that failed.
  std::optional<engine::SoundHandle> handle(const std::string& name) const;

 private:
  engine::Loop& loop_;
  engine::Audio* audio_;
  const engine::Files& files_;
  Log& log_;
  engine::TimerId timer_ = 0;
  std::map<std::string, engine::SoundHandle> sounds_;
};

// The effects in loading order: name and file under "assets/sounds/".
struct SoundEffect {
  const char* name;
  const char* file;
};
extern const SoundEffect kSoundEffects[8];

// Opens the "message" popup saying the internet can't be reached; callback runs once
// it closes. Nothing opens (and the callback never runs) without popups.
void internetFail(PopupHooks* popups, std::function<void()> callback);

// The decoded JSON of a resource file; nothing when it is missing or not JSON.
std::optional<Value> loadFile(const engine::Files& files, const std::string& path);

}  // namespace vantrel
