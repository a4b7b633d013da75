/*
 * Shows one of two stacked pictures according to a number state and flips it on a tap. Both
 * pictures are made once in create; after that, refresh and clickEvent change the state and show
 * turns it into visibility.
 */
#include "ui/widgets/checkbox.hpp"

#include <cmath>

#include "core/enums.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<Checkbox> Checkbox::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  std::shared_ptr<Checkbox> self(new Checkbox());
  self->frame_ = frame.is_object() ? frame : Value::object();
  auto group = uiKit::createGroup(ui, self->frame_, parent);
  self->group_ = group;
  const char* paths[2] = {"pathNone", "pathSuccess"};
  // Both pictures take the whole frame and differ only in their path; x and y are 0 because the
  // group holds the position.
  for (int i = 0; i < 2; ++i) {
    Value copy = self->frame_;
    copy["x"] = 0;
    copy["y"] = 0;
    copy["path"] = field(self->frame_, paths[i]);
    self->images_[i] = uiKit::createImage(ui, copy, group.get()).image;
  }
  const auto initial = widgetValues::number(self->frame_, "state");
  // Also sets the first visibility; without a "state" number the box starts as NONE.
  self->refresh(initial ? Value(*initial) : Value(toInt(Status::NONE)));
  if (!presentAndNotFalse(self->frame_, "ignoreClicks")) {
    // Weak, so the listener on the group does not keep the box alive.
    std::weak_ptr<Checkbox> weak = self;
    group->addTapListener([weak](const engine::TapEvent&) {
      if (auto s = weak.lock()) s->clickEvent();
      return false;  // what lies beneath hears the tap too
    });
  }
  return self;
}

void Checkbox::refresh(const Value& state) {
  // Rounded to the nearest whole number, so 1.6 becomes 2. The callbacks are not called from here.
  if (auto n = widgetValues::number(state)) state_ = static_cast<int>(std::lround(*n));
  show();
}

void Checkbox::show() {
  // A state other than these two hides both pictures: after refresh with 3 the box shows neither,
  // and the next tap makes it NONE.
  if (auto* none = images_[0].get()) none->isVisible = state_ == toInt(Status::NONE);
  if (auto* success = images_[1].get()) success->isVisible = state_ == toInt(Status::SUCCESS);
}

void Checkbox::clickEvent() {
  state_ = state_ == toInt(Status::NONE) ? toInt(Status::SUCCESS) : toInt(Status::NONE);
  if (stateCallback_) {
    // Called through a copy, because the handler may set a new one with onState, which would
    // replace the function while it runs.
    auto handler = stateCallback_;
    handler(state_);
  }
  if (clickCallback_) {
    auto handler = clickCallback_;
    handler(UiEvent{});
  }
  // Comes last, so a state that a handler sets through refresh is the one drawn.
  show();
}

void Checkbox::destroy() {
  for (auto& image : images_) {
    if (auto* i = image.get()) i->removeSelf();
  }
  if (auto* g = group_.get()) g->removeSelf();
}

}  // namespace vantrel
