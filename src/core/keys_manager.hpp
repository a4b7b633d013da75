#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/core/signal.hpp"

namespace engine {
class Loop;
struct KeyEvent;
}  // namespace engine

namespace vantrel {

class Log;
class Scenes;
struct ShellHooks;

// The hardware back key: to the open popup first, else to every handler the
// current scene registered. Registrations are never removed; one made with an
// owner (the scene's view, say) is skipped once its owner is gone, so a handler
// of a removed scene never reaches freed memory.
class KeysManager {
 public:
  using Callback = std::function<void()>;

  // Listens to the loop's keys on Android and in the simulator (config read now).
  // The popups are asked through the shell's hooks as they stand at each key; the
  // scenes may be missing (no handler then runs).
  KeysManager(engine::Loop& loop, const Value& config, Log& log, const ShellHooks& shell, const Scenes* scenes);
  ~KeysManager();
  KeysManager(const KeysManager&) = delete;
  KeysManager& operator=(const KeysManager&) = delete;

  void subscribe(const std::string& sceneName, Callback callback);
  void subscribe(const std::string& sceneName, Callback callback, std::weak_ptr<const void> owner);
  // The popup takes the key when one is open; else the current scene's handlers run.
  bool onBackKey();
  // The key listener: "back" or "d" released is handled (and always consumed),
  // except that nothing runs during a scene switch.
  bool onKey(const engine::KeyEvent& event);

  bool listening() const { return listener_ != 0; }

 private:
  struct Registration {
    Callback callback;
    std::string sceneName;
    std::weak_ptr<const void> owner;
    bool owned = false;
  };

  engine::Loop& loop_;
  Log& log_;
  const ShellHooks& shell_;
  const Scenes* scenes_;
  engine::ListenerId listener_ = 0;
  std::vector<Registration> events_;
};

}  // namespace vantrel
