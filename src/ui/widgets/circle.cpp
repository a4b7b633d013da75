/*
 * Builds a circle widget from a frame, with radius 10 at 0, 0 where those keys are absent. Fill,
 * stroke and stroke width are touched when the frame gives them; a mask shared with the arc widget
 * is then fitted to the radius.
 */
#include "ui/widgets/circle.hpp"

#include "engine/app.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/arc.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<Circle> Circle::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<Circle>();
  engine::Display& display = ui.app.display();
  const double radius = widgetValues::number(frame, "radius").value_or(10);
  auto circle = display.newCircle(parent, widgetValues::number(frame, "x").value_or(0),
                                  widgetValues::number(frame, "y").value_or(0), radius);
  if (auto c = uiKit::colorOf(field(frame, "fillColor"))) circle->setFillColor(c->r, c->g, c->b, c->a);
  if (auto c = uiKit::colorOf(field(frame, "strokeColor"))) circle->setStrokeColor(c->r, c->g, c->b, c->a);
  if (auto w = widgetValues::number(frame, "strokeWidth")) circle->strokeWidth = *w;
  if (auto mask = display.newMask(Arc::kMaskPath, engine::Folder::Resource)) {
    circle->setMask(mask);
    // The factor is the diameter over the mask size, so a radius of 10 gives 20 / kMaskSize.
    circle->maskScaleX = circle->maskScaleY = 2 * radius / Arc::kMaskSize;
  }
  self->circle_ = circle;
  return self;
}

}  // namespace vantrel
