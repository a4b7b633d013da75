#pragma once

#include <memory>
#include <random>

#include "core/shell_hooks.hpp"
#include "core/value.hpp"

namespace engine {
class App;
class Audio;
class Files;
class Http;
class Loop;
class Native;
class SceneLibrary;
class TextInput;
class WallClock;
}  // namespace engine

namespace vantrel {

class Dictionary;
class Downloads;
class EventManager;
class FontDistributor;
class KeysManager;
class LocalStorage;
class Log;
class Scenes;
class Sounds;
class TextSource;
class Utils;

// The app shell's single objects, in start-up order: what the start-up builds and
// wires. It names no type of the layers above the shell; the app-wide set adds
// their slots (app/services.hpp). Only composition roots hold a set; everything
// they build is handed the pieces it uses.
struct CoreServices {
  CoreServices();
  ~CoreServices();
  CoreServices(const CoreServices&) = delete;
  CoreServices& operator=(const CoreServices&) = delete;

  // Engine pieces, owned by the app (or the test).
  engine::Loop* loop = nullptr;
  const engine::WallClock* wallClock = nullptr;
  const engine::Files* files = nullptr;
  engine::Http* http = nullptr;

  std::mt19937_64 random;  // seeded from the time at start; tests seed it themselves

  Value config = Value::object();
  std::unique_ptr<Log> log;
  std::unique_ptr<Utils> utils;
  std::unique_ptr<Downloads> downloads;  // once there is HTTP
  const TextSource* texts = nullptr;     // the dictionary, once it exists

  // Presentation pieces of the engine app (display, transitions, input) and the
  // keyboard side of text fields.
  engine::App* app = nullptr;
  engine::TextInput* textInput = nullptr;

  // App shell, in start-up order, and the device pieces it uses (owned by the app).
  engine::Audio* audio = nullptr;
  engine::Native* native = nullptr;
  engine::SceneLibrary* sceneLibrary = nullptr;
  std::shared_ptr<Sounds> sounds;
  std::shared_ptr<LocalStorage> localStorage;
  std::shared_ptr<Scenes> scenes;
  std::shared_ptr<EventManager> eventManager;
  std::shared_ptr<Dictionary> words;
  std::shared_ptr<FontDistributor> fd;
  std::shared_ptr<KeysManager> keysManager;
  // What the shell calls of services built in later folders.
  ShellHooks shell;
};

}  // namespace vantrel
