#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/scene/scene_library.hpp"

namespace engine {
class TextInput;
}

namespace vantrel {

class LocalStorage;
class Log;
struct CoreServices;
struct ShellHooks;

// Every screen is opened by name. The registry "data/scenes.json" lists the names
// (with their module paths, kept as data for the layouts); the code that builds a
// scene is registered under its name (src/scenes/), and names without code of their
// own get the fallback. A switch blocks further switches for its transition time +
// 100 ms, so a double tap can't start two transitions.
class Scenes {
 public:
  using Factory = std::function<std::unique_ptr<engine::Scene>()>;
  using FallbackFactory = std::function<std::unique_ptr<engine::Scene>(const std::string& sceneName)>;
  static constexpr double kGuardExtraMs = 100;
  static constexpr std::size_t kTrotterCount = 18;

  // What a switch reaches besides the library: config (the transition time), the
  // settings store that keeps the scenes seen, the text input whose focus a switch
  // drops and the shell's popups and achievements as they stand at each switch.
  // Every pointer may be missing.
  struct Context {
    const Value& config;
    Log& log;
    LocalStorage* settings = nullptr;
    engine::TextInput* textInput = nullptr;
    const ShellHooks* shell = nullptr;
  };

  // The registry is the one utils read; the library may be missing in a test.
  Scenes(engine::Loop& loop, engine::SceneLibrary* library, Value registry, Context context);
  ~Scenes();
  Scenes(const Scenes&) = delete;
  Scenes& operator=(const Scenes&) = delete;

  // The code that builds the scene of a registered name; it runs on the first visit
  // (and again after removeScene).
  void setFactory(const std::string& name, Factory factory);
  // Used for registered names without a factory of their own (yet).
  void setFallbackFactory(FallbackFactory factory) { fallback_ = std::move(factory); }
  // The stand-in of a name, for a factory that cannot build its screen yet; null without one.
  std::unique_ptr<engine::Scene> fallbackScene(const std::string& name) const {
    return fallback_ ? fallback_(name) : nullptr;
  }

  // effect: null means "slideLeft", 0 (or false) means none, a text names the effect.
  // time: null or not above 0 means config sceneTransitionTime. False when refused.
  bool switchScene(const std::string& name, const Value& effect = nullptr, const Value& params = nullptr,
                   const Value& time = nullptr);
  // The next switch to a registered name builds its view anew.
  void removeScene(const std::string& name);

  // The one answer to "which scene is this": the name being shown or switched to.
  const std::string& currentScene() const { return currentScene_; }
  const std::string& previousScene() const { return previousScene_; }
  bool transiting() const { return transiting_; }
  // The distinct registered names ever opened, as the settings store keeps them.
  Value scenesSeen() const;
  bool isRegistered(const std::string& name) const { return registry_.is_object() && registry_.contains(name); }
  const Value& registry() const { return registry_; }
  // The registry's module path of a name ("scripts.scenes.home"; "" when none).
  std::string modulePath(const std::string& name) const;

  // The effect name and time a switch with these arguments uses ("" for none).
  static std::string effectFor(const Value& effect);
  static double timeFor(const Value& time, const Value& config);

 private:
  void rememberSeen(const std::string& name);
  void ensureFactory(const std::string& name);

  engine::Loop& loop_;
  engine::SceneLibrary* library_;
  Context context_;
  Value registry_;
  std::map<std::string, Factory> factories_;
  FallbackFactory fallback_;
  std::string previousScene_;
  std::string currentScene_;
  bool transiting_ = false;
  engine::TimerId transTimer_ = 0;
};

// For composition roots: what a switch reaches, over the shell's set (its settings
// store and text input as they are now, its hooks as they stand at each switch).
Scenes::Context scenesContextOf(CoreServices& shell);

// A module path without its "scripts.<folder>." prefix, which is what a scene's
// layout is named after: "scripts.scenes.statsEnd" -> "statsEnd".
std::string moduleBaseName(const std::string& modulePath);

}  // namespace vantrel
