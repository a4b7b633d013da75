#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/display/display_object.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Audio;
}

namespace vantrel {

class Sounds;
struct Services;

// What popups and banners are handed when they are made: the UI context and the
// sound effects.
struct PopupContext {
  UiContext ui;
  const Sounds* sounds = nullptr;  // none: no sound effects
  engine::Audio* audio = nullptr;

  // Plays a loaded sound effect by name; nothing without audio.
  void playSound(const std::string& name) const;
};

// For composition roots: the popup context over a service set (see uiContextOf).
PopupContext popupContextOf(Services& services);

using PopupShown = std::function<void()>;
using PopupHidden = std::function<void(const Values&)>;

// A modal card built from its frame group: backdrop "overlay" swallowing touches,
// fades in and out, and hands its answer to whoever opened it. Each object is shown
// once; subclasses call create() from their constructor.
class Popup : public std::enable_shared_from_this<Popup> {
 public:
  static constexpr double kHideDelayMs = 1000;

  // The game's popups draw in a group of their own, not the manager's.
  explicit Popup(const PopupContext& context);
  virtual ~Popup();
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;

  // Sets frameGroup, then _create().
  virtual void create() = 0;
  virtual void show(const Value& data, PopupShown onShown, PopupHidden onHidden) = 0;
  // The values are the popup's answer; false when it is not showing.
  virtual bool hide(const Values& answer = {}) { return _hide(answer); }

  std::shared_ptr<engine::Group> group;
  std::string frameGroup = "popup";
  Value* frames = nullptr;
  std::unique_ptr<SceneFiller> sceneFiller;
  bool active = false;
  bool noHideTransition = false;
  double showTime = 200;
  PopupShown showCallback;
  PopupHidden hideCallback;

 protected:
  const PopupContext& context() const { return context_; }
  void _create();
  bool _show(PopupShown onShown, PopupHidden onHidden, const Value& data);
  bool _hide(const Values& answer);

 private:
  void fadeOut(Values answer);

  PopupContext context_;
};

// config popupTransitionTime, 200 when unset.
double popupTransitionTime(const Value& config);

}  // namespace vantrel
