/*
 * Turns key events of the loop into back-key handling: onKey filters the events, onBackKey offers
 * the key to the popup and then to the handlers of the scene on show. Handlers sit in one list in
 * order of subscription, each with its scene name, and are matched only when a key comes, so a
 * scene may subscribe before it is shown.
 */
#include "core/keys_manager.hpp"

#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/shell_hooks.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

KeysManager::KeysManager(engine::Loop& loop, const Value& config, Log& log, const ShellHooks& shell,
                         const Scenes* scenes)
    : loop_(loop), log_(log), shell_(shell), scenes_(scenes) {
  // Apple devices have no back key; the simulator stands in for every device.
  if (truthy(field(config, "android")) || truthy(field(config, "simulator"))) {
    // The listener holds a bare this, so its id is kept for the destructor to take it off the
    // loop.
    listener_ = loop_.keyEvents.add([this](const engine::KeyEvent& event) { return onKey(event); });
  }
}

KeysManager::~KeysManager() {
  if (listener_) loop_.keyEvents.remove(listener_);
}

void KeysManager::subscribe(const std::string& sceneName, Callback callback) {
  events_.push_back({std::move(callback), sceneName, {}, false});
}

void KeysManager::subscribe(const std::string& sceneName, Callback callback, std::weak_ptr<const void> owner) {
  events_.push_back({std::move(callback), sceneName, std::move(owner), true});
}

bool KeysManager::onBackKey() {
  if (shell_.popups && shell_.popups->backKey()) return true;
  const std::string current = scenes_ ? scenes_->currentScene() : std::string();
  // By index: a handler may register more handlers while we run.
  const std::size_t count = events_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Registration& r = events_[i];
    if (r.sceneName != current) continue;
    if (r.owned && r.owner.expired()) continue;
    // A copy, because a handler that subscribes can make the vector grow, which would move r and
    // the function being run.
    const Callback callback = r.callback;
    if (callback) callback();
  }
  return true;
}

bool KeysManager::onKey(const engine::KeyEvent& event) {
  // A press is passed on as unhandled; acting on the release alone runs the handlers once per
  // stroke.
  if ((event.keyName != "back" && event.keyName != "d") || event.phase != "up") return false;
  log_.write("ANDROID", "Back ", 1);
  if (scenes_ && scenes_->transiting()) return true;
  onBackKey();
  return true;
}

}  // namespace vantrel
