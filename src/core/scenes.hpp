#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/scene/scene_library.hpp"

namespace vantrel {

// Every screen is opened by name. The registry "data/scenes.json" maps names to
// module paths; each module path maps to the code that builds the scene. A switch
// blocks further switches for its transition time + 100 ms, so a double tap can't
// start two transitions.
class Scenes {
 public:
  using ModuleFactory = std::function<std::unique_ptr<engine::Scene>(const std::string& sceneName)>;
  static constexpr double kGuardExtraMs = 100;
  static constexpr std::size_t kTrotterCount = 18;

  // The registry is the one utils read; the library may be missing in a test.
  Scenes(engine::Loop& loop, engine::SceneLibrary* library, Value registry);
  ~Scenes();
  Scenes(const Scenes&) = delete;
  Scenes& operator=(const Scenes&) = delete;

  // The screen code of a module path ("scripts.scenes.home").
  void setModule(const std::string& modulePath, ModuleFactory factory);
  // Used for registered names whose module has no code (yet).
  void setFallbackModule(ModuleFactory factory) { fallback_ = std::move(factory); }

  // effect: null means "slideLeft", 0 (or false) means none, a text names the effect.
  // time: null or not above 0 means config sceneTransitionTime. False when refused.
  bool switchScene(const std::string& name, const Value& effect = nullptr, const Value& params = nullptr,
                   const Value& time = nullptr);
  // The next switch to a registered name builds its view anew.
  void removeScene(const std::string& name);

  const std::string& currentScene() const { return currentScene_; }
  const std::string& previousScene() const { return previousScene_; }
  bool transiting() const { return transiting_; }
  // The distinct registered names ever opened, as the settings store keeps them.
  Value scenesSeen() const;
  bool isRegistered(const std::string& name) const { return registry_.is_object() && registry_.contains(name); }
  const Value& registry() const { return registry_; }

  // The effect name and time a switch with these arguments uses ("" for none).
  static std::string effectFor(const Value& effect);
  static double timeFor(const Value& time, const Value& config);

 private:
  void rememberSeen(const std::string& name);
  void ensureFactory(const std::string& name);

  engine::Loop& loop_;
  engine::SceneLibrary* library_;
  Value registry_;
  std::map<std::string, ModuleFactory> modules_;
  ModuleFactory fallback_;
  std::string previousScene_;
  std::string currentScene_;
  bool transiting_ = false;
  engine::TimerId transTimer_ = 0;
};

}  // namespace vantrel
