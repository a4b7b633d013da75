/*
 * Keeps one pending scene switch and repeats it on a loop timer until it is accepted or the asking
 * scene is no longer current.
 */
#include "scenes/menu_scene_switch.hpp"

#include "core/scenes.hpp"

namespace vantrel {

MenuSceneSwitch::MenuSceneSwitch(engine::Loop& loop, Scenes& scenes, std::string from)
    : loop_(loop), scenes_(scenes), from_(std::move(from)) {}

MenuSceneSwitch::~MenuSceneSwitch() { cancel(); }

void MenuSceneSwitch::cancel() {
  loop_.cancel(retry_);
  retry_ = 0;
}

void MenuSceneSwitch::go(const std::string& name, const Value& effect, const Value& params) {
  cancel();
  to_ = name;
  effect_ = effect;
  params_ = params;
  attempt();
}

void MenuSceneSwitch::attempt() {
  // The timer has fired, so its id is cleared first; waiting() is true again only after another
  // refusal.
  retry_ = 0;
  if (scenes_.currentScene() != from_) return;
  if (scenes_.switchScene(to_, effect_, params_)) return;
  retry_ = loop_.performWithDelay(Scenes::kGuardExtraMs, [this] { attempt(); });
}

}  // namespace vantrel
