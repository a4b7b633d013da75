#pragma once

#include <optional>

namespace engine {
class Files;
}

namespace vantrel {

class Log;

// Whether this run is the first since install (or since the player's data were
// reset), from the marker file "has_played" in the documents folder. The answer
// of the first call is kept for the whole run; every call of a run that has
// none yet writes the marker.
class FirstPlay {
 public:
  static constexpr const char* kMarkerFile = "has_played";
  static constexpr const char* kMarkerText = "#yolo";

  FirstPlay(const engine::Files& files, Log& log) : files_(files), log_(log) {}

  bool isFirstPlay();

 private:
  const engine::Files& files_;
  Log& log_;
  std::optional<bool> answer_;
};

}  // namespace vantrel
