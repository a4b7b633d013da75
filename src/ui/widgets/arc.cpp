/*
 * Draws a pie slice as a polygon inside a group of its own, with a round mask on the group. The
 * merged frame is the only lasting description of the arc: refresh extends it with new values,
 * removes the old objects and builds everything again from it.
 */
#include "ui/widgets/arc.hpp"

#include <algorithm>
#include <cmath>

#include "core/collections.hpp"
#include "engine/app.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<Arc> Arc::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<Arc>(ui);
  self->frame_ = frame.is_object() ? frame : Value::object();
  if (parent) self->masterGroup_ = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  self->build();
  return self;
}

void Arc::build() {
  ++builds_;
  const Value& f = frame_;
  const double startAngle = widgetValues::number(f, "startAngle").value_or(0);
  // The end angle may be a plain number or an object with a "value"; when neither gives a number,
  // it is 360.
  const Value& end = field(f, "endAngle");
  const double endAngle =
      (end.is_object() ? widgetValues::number(end, "value") : widgetValues::number(end)).value_or(360);
  const double radius = widgetValues::number(f, "radius").value_or(10);
  engine::Display& display = ui_.app.display();

  auto group = display.newGroup(masterGroup_.get());
  auto square = display.newRect(group.get(), 0, 0, 2 * radius, 2 * radius);
  square->isVisible = false;
  group->x = widgetValues::number(f, "x").value_or(0);
  group->y = widgetValues::number(f, "y").value_or(0);
  const auto colour = uiKit::colorOf(field(f, "color")).value_or(engine::Color{1, 1, 1, 1});
  if (auto slice = uiKit::drawArc(ui_, startAngle, endAngle, radius, colour)) {
    // The slice's own _xM and _yM come first, its measured size second. With radius 10, a slice 20
    // wide and 20 high is put at x -10, y -10, and one of 10 by 10 at 0, 0.
    const double w = widgetValues::number(slice->fields, "_xM").value_or(slice->width());
    const double h = widgetValues::number(slice->fields, "_yM").value_or(slice->height());
    slice->x = radius - w;
    slice->y = -std::max(0.0, h - radius);
    group->insert(slice);
    arc_ = slice;
  } else {
    // Drops the handle of an earlier build, so slice() does not answer with an old polygon.
    arc_ = {};
  }
  if (auto mask = display.newMask(kMaskPath, engine::Folder::Resource)) {
    group->setMask(mask);
    // Scales the mask art to the diameter: radius 105 gives 1, radius 10 gives 20 / 210.
    group->maskScaleX = group->maskScaleY = 2 * radius / kMaskSize;
  }
  if (auto rotation = widgetValues::number(f, "rotation")) {
    // Mirrored, the end angle is taken off: rotation 90 with end angle 30 gives 60. Without a
    // "rotation" number, "mirror" has no effect.
    group->rotation = presentAndNotFalse(f, "mirror") ? *rotation - endAngle : *rotation;
  }
  group_ = group;
  rect_ = square;
}

void Arc::refresh(const Value& data) {
  Value merged = frame_;
  extend(merged, data);
  if (merged == frame_ && group_) return;  // a tween's unchanged frame: nothing to redraw
  frame_ = std::move(merged);
  // Must come before build, which overwrites the handles; the old objects could then no longer be
  // removed from here.
  destroy();
  build();
}

void Arc::destroy() {
  if (auto* a = arc_.get()) a->removeSelf();
  if (auto* r = rect_.get()) r->removeSelf();
  if (auto* g = group_.get()) g->removeSelf();
}

}  // namespace vantrel
