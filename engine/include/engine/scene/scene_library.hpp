#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/anim/transitions.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"
#include "engine/io/json.hpp"

namespace engine {

class Display;

// What a scene hook hears: phase "will" or "did" for show and hide, "" for
// create and destroy; params are those of the gotoScene that caused it.
struct SceneEvent {
  std::string name;  // the scene's registered name
  std::string phase;
  Json params;
};

// One screen. The library makes `view` (a group of its own) before create and
// removes it after destroy; everything the scene draws goes inside it.
class Scene {
 public:
  virtual ~Scene() = default;
  virtual void create(const SceneEvent&) {}
  virtual void show(const SceneEvent&) {}
  virtual void hide(const SceneEvent&) {}
  virtual void destroy(const SceneEvent&) {}

  std::shared_ptr<Group> view;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

struct GotoOptions {
  std::string effect;  // "slideLeft", "slideRight"; anything else: no effect
  double time = 500;   // ms of the slide
  Json params;
};

// Named scenes over one group of the stage (made with the library), so that
// groups added to the stage later stay above every scene and never slide.
// A scene is built on its first visit and kept until removeScene.
class SceneLibrary {
 public:
  // The library's group goes on the stage of display; slides run on transitions.
  SceneLibrary(Loop& loop, Display& display, Transitions& transitions);
  ~SceneLibrary();
  SceneLibrary(const SceneLibrary&) = delete;
  SceneLibrary& operator=(const SceneLibrary&) = delete;

  // A later registration under the same name replaces the factory (not a built scene).
  void registerScene(const std::string& name, SceneFactory factory);
  bool isRegistered(const std::string& name) const { return factories_.count(name) > 0; }

  // Events, in order: new create (first visit), old hide "will", new show
  // "will", the slide, old hide "did", new show "did". The "did" half always
  // comes on a later turn of the loop. False for an unknown name or the
  // current scene; a switch during a slide first finishes that slide.
  bool gotoScene(const std::string& name, const GotoOptions& options = {});
  // Destroys a built scene so that its next visit builds it anew. The current
  // scene may be removed too: then no scene is current. False when not built.
  bool removeScene(const std::string& name);

  const std::string& currentSceneName() const { return current_; }
  Scene* scene(const std::string& name) const;
  bool isTransitioning() const { return pending_ != nullptr; }
  Group& group() { return *group_; }
  const std::shared_ptr<Group>& groupPtr() const { return group_; }

 private:
  struct Switch {
    std::string from, to;
    Json params;
    TransitionId outgoing = 0, incoming = 0;
    int waiting = 0;  // slides still running
    std::uint64_t serial = 0;
  };

  void finishSwitch();
  void emit(Scene& scene, void (Scene::*hook)(const SceneEvent&), const std::string& name, const std::string& phase,
            const Json& params);

  Loop& loop_;
  Display& display_;
  Transitions& transitions_;
  std::shared_ptr<Group> group_;
  std::map<std::string, SceneFactory> factories_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  std::string current_;
  std::unique_ptr<Switch> pending_;
  std::uint64_t lastSerial_ = 0;
  bool isPending(std::uint64_t serial) const { return pending_ && pending_->serial == serial; }
  // Outlives this library in posted callbacks, which then do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
