/*
 * Frames the content area with four black bars that stop touches there, finding an earlier set by
 * its group name so that it can be removed first.
 */
#include "ui/layout/black_borders.hpp"

#include <array>

#include "engine/display/shapes.hpp"

namespace vantrel {

namespace {

constexpr const char* kBordersName = "black_borders";

}  // namespace

std::shared_ptr<engine::Group> blackBorders(engine::Display& display) {
  engine::Group& stage = display.stage();
  while (auto previous = stage.findByName(kBordersName)) previous->removeSelf();
  const double W = display.contentWidth(), H = display.contentHeight();
  auto bars = display.newGroup(&stage);
  bars->name = kBordersName;
  // Each row is x, y, width, height: for content of 320 by 480 the right bar is {320, -50, 50,
  // 580}.
  const std::array<std::array<double, 4>, 4> rects = {
      {{-50, -50, W + 100, 50}, {-50, -50, 50, H + 100}, {W, -50, 50, H + 100}, {-50, H, W + 100, 50}}};
  for (const auto& r : rects) {
    auto bar = display.newRect(bars.get(), r[0], r[1], r[2], r[3]);
    // Zero anchors make x and y the top left corner, as the table expects.
    bar->anchorX = bar->anchorY = 0;
    bar->setFillColor(0, 0, 0);
    bar->addTouchListener([](const engine::TouchEvent&) { return true; });
    bar->addTapListener([](const engine::TapEvent&) { return true; });
  }
  bars->toFront();
  return bars;
}

}  // namespace vantrel
