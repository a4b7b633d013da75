/*
 * Builds rectangles whose purpose is to catch input: zones laid over an area, and bars around the
 * content. A zone's geometry comes from a ZoneArea, often taken from an object by areaOf, and is
 * then adjusted by options. The bars are tracked through their group's name on the stage rather
 * than through a stored pointer.
 */
#include "ui/layout/touch_zone.hpp"

#include <array>

#include "engine/display/shapes.hpp"

namespace vantrel {

namespace {

constexpr const char* kBordersName = "black_borders";

double num(const Value& options, const char* key, double fallback) {
  const Value& v = field(options, key);
  return v.is_number() ? v.get<double>() : fallback;
}

}  // namespace

// The position is copied without looking at anchors, so it is the centre only for an object
// anchored in its middle.
ZoneArea areaOf(const engine::DisplayObject& object) { return {object.x, object.y, object.width(), object.height()}; }

std::shared_ptr<engine::Rect> createTouchZone(engine::Display& display, const ZoneArea& area, engine::Group* group,
                                              const Value& options,
                                              std::function<bool(const engine::TapEvent&)> listener,
                                              bool debugVisible) {
  const double scale = num(options, "scale", 1);
  // Both factors multiply: width 100, scale 1.2 and xScale 2 give 240. Offsets are added unscaled.
  const double w = area.width * scale * num(options, "xScale", 1);
  const double h = area.height * scale * num(options, "yScale", 1);
  auto zone = display.newRect(group, area.x + num(options, "offsetX", 0), area.y + num(options, "offsetY", 0), w, h);
  // Lets the zone receive taps while it is invisible.
  zone->isHitTestable = true;
  zone->isVisible = debugVisible || presentAndNotFalse(options, "isVisible");
  if (debugVisible) zone->setFillColor(1, 0, 0, 0.5);
  if (listener) zone->addTapListener(std::move(listener));
  return zone;
}

std::shared_ptr<engine::Group> blackBorders(engine::Display& display) {
  engine::Group& stage = display.stage();
  while (auto previous = stage.findByName(kBordersName)) previous->removeSelf();
  const double W = display.contentWidth(), H = display.contentHeight();
  auto bars = display.newGroup(&stage);
  bars->name = kBordersName;
  // Each bar is 50 thick and the bars overlap at the corners, leaving no gap: for W = 320 the top
  // one runs from -50 to 370.
  const std::array<std::array<double, 4>, 4> rects = {
      {{-50, -50, W + 100, 50}, {-50, -50, 50, H + 100}, {W, -50, 50, H + 100}, {-50, H, W + 100, 50}}};
  for (const auto& r : rects) {
    auto bar = display.newRect(bars.get(), r[0], r[1], r[2], r[3]);
    // The rectangles above are given by their top left corners.
    bar->anchorX = bar->anchorY = 0;
    bar->setFillColor(0, 0, 0);
    bar->addTouchListener([](const engine::TouchEvent&) { return true; });
    bar->addTapListener([](const engine::TapEvent&) { return true; });
  }
  bars->toFront();
  return bars;
}

}  // namespace vantrel
