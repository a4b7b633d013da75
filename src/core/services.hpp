#pragma once

#include <memory>
#include <random>

#include "core/shell_hooks.hpp"
#include "core/value.hpp"

namespace engine {
class App;
class Audio;
class Loop;
class Native;
class SceneLibrary;
class TextInput;
class WallClock;
class Files;
class Http;
}  // namespace engine

namespace vantrel {

class Dictionary;
class EventManager;
class FontDistributor;
class KeysManager;
class LocalStorage;
class Log;
class Scenes;
class Sounds;
class Utils;
class TextSource;
class ServerAPI;
class Screens;
class ImageSizeCache;
class WidgetTypes;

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
  // The backend client (online/). Shared so that core needs no complete type.
  std::shared_ptr<ServerAPI> serverAPI;

  // Presentation: the engine app (display, transitions, input), the keyboard side of
  // text fields, the layout store, tablet picture sizes and the widget builders.
  engine::App* app = nullptr;
  engine::TextInput* textInput = nullptr;
  std::shared_ptr<Screens> screens;
  std::shared_ptr<ImageSizeCache> imageSizeCache;
  std::shared_ptr<WidgetTypes> widgetTypes;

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
