/*
 * Keeps scenes by name, builds them on first visit and switches between them with "will" and "did"
 * hooks. gotoScene starts a switch and records it in pending_; finishSwitch ends it, called from
 * the loop, by the last slide, or early when another call needs the state settled. Hooks may call
 * back into the library at any point, so each switch carries a serial number that tells later
 * steps whether it is still the current one.
 */
#include "engine/scene/scene_library.hpp"

#include "engine/display/display.hpp"

namespace engine {

SceneLibrary::SceneLibrary(Loop& loop, Display& display, Transitions& transitions)
    : loop_(loop), display_(display), transitions_(transitions), group_(display.newGroup()) {
  group_->name = "scenes";
}

// Goes before the loop, display and transitions it was given; scenes are
// dropped without their hooks, which could reach objects already torn down.
SceneLibrary::~SceneLibrary() {
  // The running slides are stopped before the views they move are taken away.
  if (pending_) {
    transitions_.cancel(pending_->outgoing);
    transitions_.cancel(pending_->incoming);
  }
  if (!group_->isRemoved()) group_->removeSelf();
}

void SceneLibrary::registerScene(const std::string& name, SceneFactory factory) {
  factories_[name] = std::move(factory);
}

Scene* SceneLibrary::scene(const std::string& name) const {
  const auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

void SceneLibrary::emit(Scene& scene, void (Scene::*hook)(const SceneEvent&), const std::string& name,
                        const std::string& phase, const Json& params) {
  const SceneEvent event{name, phase, params};
  loop_.guard([&] { (scene.*hook)(event); }, "scene");
}

// False means that no switch began: the name is unknown or already current, or the factory gave
// nothing. True is also the answer when a hook replaced this switch by another.
bool SceneLibrary::gotoScene(const std::string& name, const GotoOptions& options) {
  const auto factory = factories_.find(name);
  if (factory == factories_.end() || name == current_) return false;
  // At most one switch is pending, so the earlier one gets its "did" hooks before the new one
  // starts.
  if (pending_) finishSwitch();
  if (name == current_) return false;  // a "did" hook of the finished switch went there

  Scene* next = scene(name);
  const bool firstVisit = next == nullptr;
  if (firstVisit) {
    std::unique_ptr<Scene> made;
    loop_.guard([&] { made = factory->second ? factory->second() : nullptr; }, "scene factory");
    if (!made) return false;
    made->view = display_.newGroup(group_.get());
    made->view->name = "scene." + name;  // apart from the names of the elements inside
    next = made.get();
    scenes_[name] = std::move(made);
  }

  const double width = display_.contentWidth();
  const bool slide = (options.effect == "slideLeft" || options.effect == "slideRight") && options.time > 0;
  const double sign = options.effect == "slideLeft" ? 1 : -1;

  auto sw = std::make_unique<Switch>();
  sw->from = current_;
  sw->to = name;
  sw->params = options.params.is_null() ? Json::object() : options.params;
  sw->serial = ++lastSerial_;
  // Valid only while this switch is pending; after every hook stillMine must be asked before it is
  // used again.
  Switch* const mine = sw.get();
  const std::uint64_t serial = mine->serial;
  pending_ = std::move(sw);
  // Set before the hooks run, so a hook asking for this same scene is refused and does not start
  // over.
  current_ = name;
  // A hook that switches again finishes this switch; then stop here.
  const auto stillMine = [&] { return isPending(serial); };

  next->view->toFront();
  next->view->isVisible = true;
  // With a content width of 320, slideLeft starts the new scene at 320 and sends the old one to
  // -320; slideRight mirrors both.
  next->view->x = slide ? sign * width : 0;
  if (firstVisit) {
    emit(*next, &Scene::create, name, "", mine->params);
    if (!stillMine()) return true;
  }
  if (Scene* old = scene(mine->from)) {
    emit(*old, &Scene::hide, mine->from, "will", mine->params);
    if (!stillMine()) return true;
  }
  if (Scene* again = scene(name)) {
    emit(*again, &Scene::show, name, "will", mine->params);
    if (!stillMine()) return true;
  }

  // Callbacks can outlast the library, so they test this token before touching `this`.
  const std::weak_ptr<int> alive = alive_;
  if (!slide) {
    loop_.post([this, alive, serial] {
      if (alive.lock() && isPending(serial)) finishSwitch();
    });
    return true;
  }
  const auto slid = [this, alive, serial] {
    if (!alive.lock() || !isPending(serial)) return;
    // The last slide to arrive finishes the switch. With no outgoing scene there is just one to
    // wait for.
    if (--pending_->waiting <= 0) finishSwitch();
  };
  const auto slideTo = [&](Scene* s, double x) -> TransitionId {
    if (!s || !s->view) return 0;
    TransitionParams p;
    p.time = options.time;
    p.easing = easing::outQuad;
    p.properties = {{"x", x}};
    p.onComplete = slid;
    const TransitionId id = transitions_.to(s->view, std::move(p));
    if (id) ++mine->waiting;
    return id;
  };
  mine->outgoing = slideTo(scene(mine->from), -sign * width);
  mine->incoming = slideTo(scene(name), 0);
  // With no slide started, no completion would ever come, so the loop is asked to finish.
  if (mine->waiting == 0) {
    loop_.post([this, alive, serial] {
      if (alive.lock() && isPending(serial)) finishSwitch();
    });
  }
  return true;
}

// The switch is taken out of pending_ before any hook runs, so a hook that calls gotoScene finds
// nothing pending and cannot finish this one twice. Positions are set outright because a slide may
// have been cut short.
void SceneLibrary::finishSwitch() {
  if (!pending_) return;
  const std::unique_ptr<Switch> sw = std::move(pending_);
  transitions_.cancel(sw->outgoing);
  transitions_.cancel(sw->incoming);
  Scene* old = scene(sw->from);
  Scene* next = scene(sw->to);
  if (old && old != next) {
    old->view->isVisible = false;
    old->view->x = 0;
  }
  if (next) next->view->x = 0;
  if (old && old != next) emit(*old, &Scene::hide, sw->from, "did", sw->params);
  // The hide hook may have removed the incoming scene.
  if ((next = scene(sw->to)) != nullptr && current_ == sw->to) emit(*next, &Scene::show, sw->to, "did", sw->params);
}

// Drops the scene but keeps its factory, so a later visit builds it anew. A switch involving it is
// finished first.
bool SceneLibrary::removeScene(const std::string& name) {
  if (!scene(name)) return false;
  if (pending_ && (pending_->from == name || pending_->to == name)) finishSwitch();
  const auto it = scenes_.find(name);
  if (it == scenes_.end()) return false;  // a hook of the finished switch removed it
  // Out of the map before the destroy hook, so lookups inside the hook no longer find it, yet
  // alive until this call returns.
  std::unique_ptr<Scene> gone = std::move(it->second);
  scenes_.erase(it);
  if (current_ == name) current_.clear();
  emit(*gone, &Scene::destroy, name, "", Json::object());
  // The hook may already have removed the view.
  if (gone->view && !gone->view->isRemoved()) gone->view->removeSelf();
  return true;
}

}  // namespace engine
