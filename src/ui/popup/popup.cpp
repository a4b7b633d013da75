/*
 * Runs the life of a modal card from layout to answer. _create() looks up the frames for
 * frameGroup, so the name must be set before it; _show() fills in the elements and fades the group
 * in; _hide() leads to fadeOut(), which tears the drawing down and then calls hideCallback. The
 * active flag guards both ends, so a repeated show or hide starts no second fade.
 */
#include "ui/popup/popup.hpp"

#include "app/services.hpp"
#include "core/log.hpp"
#include "core/sounds.hpp"
#include "engine/app.hpp"
#include "engine/media/audio.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

void PopupContext::playSound(const std::string& name) const {
  if (!sounds || !audio) return;
  if (const auto sound = sounds->handle(name)) audio->play(*sound);
}

PopupContext popupContextOf(Services& s) { return PopupContext{uiContextOf(s), s.sounds.get(), s.audio}; }

double popupTransitionTime(const Value& config) {
  const Value& time = field(config, "popupTransitionTime");
  return time.is_number() ? time.get<double>() : 200;
}

Popup::Popup(const PopupContext& context) : showTime(popupTransitionTime(context.ui.config)), context_(context) {
  group = context_.ui.app.display().newGroup();
}

// Covers a popup dropped before its fade-out finished; otherwise fadeOut() has already removed
// both.
Popup::~Popup() {
  if (sceneFiller) sceneFiller->destroy();
  if (group && !group->isRemoved()) group->removeSelf();
}

void Popup::_create() {
  if (group) group->alpha = 0;
  frames = context_.ui.screens.getFrameGroup(frameGroup);
  if (!frames) {
    context_.ui.log.write("POPUP", "No layout for the popup " + frameGroup, 3);
    return;
  }
  sceneFiller = std::make_unique<SceneFiller>(context_.ui, frames, group.get());
}

bool Popup::_show(PopupShown onShown, PopupHidden onHidden, const Value& data) {
  if (sceneFiller) {
    sceneFiller->createElements(data.is_object() ? data : Value::object());
    if (truthy(field(context_.ui.config, "android"))) {
      if (engine::Group* card = sceneFiller->getGroup("popup_group")) card->y += 20;
    }
    if (engine::DisplayObject* overlay = sceneFiller->getElement("overlay")) {
      overlay->addTouchListener([](const engine::TouchEvent&) { return true; });
      overlay->addTapListener([](const engine::TapEvent&) { return true; });
    } else {
      context_.ui.log.write("POPUP", "The popup " + frameGroup + " has no overlay", 3);
    }
  }
  // Replaced even when the popup is already active, in which case the new callbacks take over from
  // the earlier ones.
  showCallback = std::move(onShown);
  hideCallback = std::move(onHidden);
  if (active) return false;
  active = true;
  if (group) group->toFront();
  std::weak_ptr<Popup> weak = weak_from_this();
  engine::TransitionParams fade;
  fade.time = showTime;
  fade.properties["alpha"] = 1;
  fade.onComplete = [weak] {
    if (auto self = weak.lock(); self && self->showCallback) self->showCallback();
  };
  context_.ui.app.transitions().to(group, std::move(fade));
  return true;
}

bool Popup::_hide(const Values& answer) {
  if (!active) return false;
  // Cleared before the fade, so a second _hide() returns false and the first answer stands.
  active = false;
  if (noHideTransition) {
    // The popup needs another owner during these 1000 ms; if it is gone by then, neither the fade
    // nor the answer follows.
    std::weak_ptr<Popup> weak = weak_from_this();
    context_.ui.app.loop().performWithDelay(kHideDelayMs, [weak, answer] {
      if (auto self = weak.lock()) self->fadeOut(answer);
    });
  } else {
    fadeOut(answer);
  }
  return true;
}

void Popup::fadeOut(Values answer) {
  // The popup stays alive until its answer is handed over.
  std::shared_ptr<Popup> self = shared_from_this();
  engine::TransitionParams fade;
  fade.time = showTime;
  fade.properties["alpha"] = 0;
  fade.onComplete = [self, answer = std::move(answer)] {
    // The layout and the group go first, so a popup opened from the callback does not share the
    // screen with this one.
    if (self->sceneFiller) self->sceneFiller->destroy();
    self->sceneFiller.reset();
    if (self->group && !self->group->isRemoved()) self->group->removeSelf();
    if (auto callback = std::move(self->hideCallback)) callback(answer);
  };
  context_.ui.app.transitions().to(group, std::move(fade));
}

}  // namespace vantrel
