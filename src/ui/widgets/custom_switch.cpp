/*
 * Builds a two-state slide switch and animates it on a tap. create() puts a masked sliding group,
 * which holds the background picture, into an outer group that also carries the optional contour.
 * toggle() flips the value and then moves the picture and its mask in opposite directions between
 * two limits read from the mask frame.
 */
#include "ui/widgets/custom_switch.hpp"

#include <cmath>

#include "core/log.hpp"
#include "engine/app.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<CustomSwitch> CustomSwitch::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  std::shared_ptr<CustomSwitch> self(new CustomSwitch(ui.app.transitions()));
  self->frame_ = frame.is_object() ? frame : Value::object();
  const Value& maskFrame = field(self->frame_, "mask");
  auto mask = ui.app.display().newMask(widgetValues::text(maskFrame, "path"), engine::Folder::Resource);
  if (!mask) ui.log.write("SWITCH", "mask picture \"" + widgetValues::text(maskFrame, "path") + "\" not found", 2);

  auto outer = uiKit::createGroup(ui, self->frame_, parent);
  auto sliding = uiKit::createGroup(ui, Value::object(), outer.get());
  if (mask) sliding->setMask(mask);
  sliding->maskScaleX = widgetValues::number(maskFrame, "xScale").value_or(1);
  sliding->maskScaleY = widgetValues::number(maskFrame, "yScale").value_or(1);

  Value copy = self->frame_;
  // The outer group is built from the same frame, so the background sits at the group's origin
  // instead of applying x and y a second time.
  copy["x"] = 0;
  copy["y"] = 0;
  copy["path"] = field(self->frame_, "background");
  self->background_ = uiKit::createImage(ui, copy, sliding.get()).image;
  Value contour = field(self->frame_, "contour");
  if (contour.is_object()) self->contour_ = uiKit::createImage(ui, contour, outer.get()).image;

  self->minimumX_ = widgetValues::number(maskFrame, "minimum_x").value_or(0);
  self->maximumX_ = widgetValues::number(maskFrame, "maximum_x").value_or(0);
  // Off: the picture stands right and the window (the mask) is moved back against it.
  sliding->x = self->maximumX_;
  sliding->maskX = self->minimumX_;

  if (!presentAndNotFalse(self->frame_, "ignoreClicks")) {
    // A weak pointer keeps the tap listener from holding the switch alive through its own group.
    std::weak_ptr<CustomSwitch> weak = self;
    sliding->addTapListener([weak](const engine::TapEvent&) {
      if (auto s = weak.lock()) s->toggle();
      return true;
    });
  }
  self->globalGroup_ = outer;
  self->switchGroup_ = sliding;
  return self;
}

void CustomSwitch::toggle() {
  // The value changes before the group is looked up, so it stays right even when nothing is left
  // to animate.
  value_ = !value_;
  auto sliding = switchGroup_.lock();
  if (!sliding) return;
  if (slide_) transitions_.cancel(*slide_);  // a tap mid-slide turns it round from where it is
  engine::TransitionParams p;
  p.time = kSlideMs;
  // x and maskX swap limits, so their sum is the same at both ends. With limits -20 and 20,
  // switching on takes x from 20 to -20 and maskX from -20 to 20.
  p.properties["x"] = value_ ? minimumX_ : maximumX_;
  p.properties["maskX"] = value_ ? maximumX_ : minimumX_;
  slide_ = transitions_.to(sliding, std::move(p));
}

std::optional<std::string> CustomSwitch::setTag(const Value& value) {
  if (value.is_number_integer() ||
      (value.is_number_float() && std::isfinite(value.get<double>()) &&
       std::floor(value.get<double>()) == value.get<double>() && std::fabs(value.get<double>()) < 9e15)) {
    tag_ = value.is_number_integer() ? value.get<long long>() : static_cast<long long>(value.get<double>());
    return std::nullopt;
  }
  return std::string("'value' must be an integer");
}

}  // namespace vantrel
