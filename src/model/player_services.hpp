#pragma once

#include <functional>
#include <memory>
#include <random>

#include "core/value.hpp"

namespace engine {
class Files;
class Loop;
class WallClock;
}  // namespace engine

namespace vantrel {

class Downloads;
class FBManager;
class LocalStorage;
class Log;
class Scenes;
class ServerAPI;
class TextSource;

// What the player and its collaborators reach, handed in by the start-up (or a test).
// Every piece outlives the player; the pointers may be null where a run has no such service.
struct PlayerServices {
  engine::Loop& loop;
  const engine::WallClock& clock;
  const engine::Files& files;
  Value& config;  // the lives period and the match expiry from the backend are written back for the run
  Log& log;
  std::mt19937_64& random;            // the records' draws (free avatars, fresh questions)
  Downloads& downloads;               // the questions' previews
  const TextSource* const& texts;     // the set's slot: the dictionary is made after the player
  ServerAPI* backend = nullptr;       // required: the managers and match records send through it
  LocalStorage* settings = nullptr;   // the joker prices and rate thresholds of a state refresh
  Scenes* scenes = nullptr;           // the menu after a fatal error
  std::shared_ptr<FBManager> social;  // without one only the simulator signs in that way
  std::function<void()> forceUpdate;  // when the backend wants a newer build; nothing without one
};

}  // namespace vantrel
