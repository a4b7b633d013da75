/*
 * Turns touches on a push button into clicks or drag hand-overs and keeps its alpha in step with
 * two flags, active_ and visible_. create() routes touch events through a weak reference to
 * onTouch(), which locks the button before calling the handler. enable() and disable() record
 * active_ even while the button is hidden, so show() can pick the matching alpha.
 */
#include "ui/widgets/special_button.hpp"

#include "core/numbers.hpp"

#include "engine/app.hpp"
#include "ui/layout/ui_kit.hpp"

namespace vantrel {

std::shared_ptr<SpecialButton> SpecialButton::create(const UiContext& ui, const Value& frame, engine::Group* parent,
                                                     std::optional<double> fontSize) {
  std::shared_ptr<SpecialButton> self(new SpecialButton(ui.app.transitions()));
  self->info_ = frame.is_object() ? frame : Value::object();
  if (fontSize) self->info_["newFontSize"] = *fontSize;
  if (parent) self->group_ = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  uiKit::ButtonHandlers handlers;
  // With ignoreClicks set no touch handler is installed, so drags are not handed over either.
  if (!presentAndNotFalse(self->info_, "ignoreClicks")) {
    std::weak_ptr<SpecialButton> weak = self;
    handlers.onEvent = [weak](const engine::TouchEvent& event) {
      auto s = weak.lock();
      return s ? s->onTouch(event) : false;
    };
  }
  self->button_ = uiKit::createButton(ui, self->info_, parent, handlers);
  return self;
}

bool SpecialButton::onTouch(const engine::TouchEvent& event) {
  if (event.phase == "began") {
    previousTouch_ = engine::Point{event.x, event.y};
  } else if (event.phase == "moved") {
    engine::Group* parent = group_.get();
    // previousTouch_ stays at the point where the touch began, so slow drags add up: three moves
    // of 2 units make 6 and pass the limit.
    if (parent && parent->takeFocus && previousTouch_ &&
        distPoints(*previousTouch_, {event.x, event.y}) > kDragHandOver) {
      parent->takeFocus(event);
    }
  } else if (event.phase == "ended" && clickCallback_ && active_) {
    // Locking comes before the handler runs, so a handler that calls release at once still leaves
    // the button enabled.
    toggle();
    std::weak_ptr<SpecialButton> weak = weak_from_this();
    UiEvent click;
    click.release = [weak] {
      if (auto s = weak.lock()) s->toggle();
    };
    EventHandler handler = clickCallback_;  // the handler may replace itself
    handler(click);
  }
  return false;
}

void SpecialButton::fade(double alpha, double ms) {
  auto b = button_.lock();
  if (!b) return;
  // An older fade still running would compete with the new one for alpha.
  if (fade_) transitions_.cancel(*fade_);
  engine::TransitionParams p;
  p.time = ms;
  p.properties["alpha"] = alpha;
  fade_ = transitions_.to(b, std::move(p));
}

void SpecialButton::enable() {
  if (visible_) fade(1, 200);
  if (auto* b = button_.get()) b->setEnabled(true);
  active_ = true;
}

void SpecialButton::disable(double alpha) {
  if (visible_) fade(alpha, 200);
  if (auto* b = button_.get()) b->setEnabled(false);
  active_ = false;
}

void SpecialButton::show() {
  visible_ = true;
  fade(active_ ? 1 : 0.3, 100);
}

void SpecialButton::hide() {
  visible_ = false;
  fade(0.01, 100);  // not 0: a hidden button still takes touches
}

void SpecialButton::toggle() {
  if (active_)
    disable();
  else
    enable();
}

}  // namespace vantrel
