#pragma once

#include <memory>
#include <random>

#include "core/value.hpp"

namespace engine {
class Loop;
class WallClock;
class Files;
class Http;
}  // namespace engine

namespace vantrel {

class Log;
class Utils;
class TextSource;

// The app-wide single objects, in start-up order. Plain aggregate: the start-up
// code (or a test) fills it, then installs it.
struct Services {
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Engine pieces, owned by the app (or the test).
  engine::Loop* loop = nullptr;
  const engine::WallClock* wallClock = nullptr;
  const engine::Files* files = nullptr;
  engine::Http* http = nullptr;

  std::mt19937_64 random;  // seeded from the time at start; tests seed it themselves

  Value config = Value::object();
  std::unique_ptr<Log> log;
  std::unique_ptr<Utils> utils;
  const TextSource* texts = nullptr;  // the dictionary, once it exists
};

// The installed set. Calling it with none installed is a programming error (throws).
Services& services();
bool hasServices();

// Installs a set for its lifetime and puts back the one before (tests, start-up).
class ScopedServices {
public:
  explicit ScopedServices(Services& installed);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

private:
  Services* previous_;
};

}  // namespace vantrel
