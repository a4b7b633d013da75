/*
 * Builds a fixed scene for render tests to draw: two small bitmaps painted in code and a function
 * that fills an empty stage with shapes. The caller makes the tile, mask and font registry and
 * passes them in. Insertion order is part of the fixture, as it sets each child's index.
 */
#pragma once

#include <cmath>
#include <memory>

#include "engine/display/fonts.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "render_support.hpp"

namespace render_test {

// A 16 x 16 tile in four coloured quadrants.
inline std::shared_ptr<engine::Bitmap> makeTile() {
  auto b = solid(16, 16, 0xe04030ff);
  paint(*b, 8, 0, 8, 8, 0x30c050ff);
  paint(*b, 0, 8, 8, 8, 0x3060e0ff);
  paint(*b, 8, 8, 8, 8, 0xf0d020ff);
  return b;
}

// A 32 x 32 mask picture: a white disc of radius 12 on black, soft at the edge.
inline std::shared_ptr<engine::Bitmap> makeDiscMask() {
  auto b = solid(32, 32, 0x000000ff);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
      // Coverage falls from 1 to 0 across one pixel: a centre 11.5 or less from the middle is
      // white, 12.5 or more is black, and 12 gives 0.5, stored as grey 128.
      const double v = std::clamp(12.5 - d, 0.0, 1.0);
      const auto g = static_cast<std::uint32_t>(std::lround(v * 255));
      paint(*b, x, y, 1, 1, (g << 24) | (g << 16) | (g << 8) | 0xff);
    }
  }
  return b;
}

// The small mixed tree of the golden and window tests, on a 160 x 120 content
// area: an image, a text, a masked circle, a concave polygon, a rotated group.
inline void buildSampleTree(engine::Group& stage, engine::FontRegistry& fonts,
                            const std::shared_ptr<engine::Bitmap>& tile, const std::shared_ptr<engine::Mask>& mask) {
  using namespace engine;
  auto background = Rect::create(160, 120);
  background->anchorX = background->anchorY = 0;
  background->setFillColor(0.12, 0.14, 0.2);
  stage.insert(background);

  auto image = Image::create(tile, {0, 0, 16, 16}, 40, 40);
  image->x = image->y = 30;
  stage.insert(image);

  auto text = Text::create(fonts, {"Vantrel 42", "", 14});
  text->x = 110;
  text->y = 18;
  text->setFillColor(1, 0.95, 0.8);
  stage.insert(text);

  auto circle = Circle::create(24);
  circle->x = 40;
  circle->y = 90;
  circle->setFillColor(1, 0.55, 0.1);
  circle->strokeWidth = 3;
  circle->setStrokeColor(1, 1, 1);
  circle->setMask(mask);
  // At 1.5 the 32-pixel mask spans 48, the circle's diameter, while its disc grows to radius 18
  // and so cuts into the circle; the shift in x makes the cut lopsided.
  circle->maskScaleX = circle->maskScaleY = 1.5;
  circle->maskX = 6;
  // The window test fetches this circle as childAt(3), so nothing may be inserted ahead of it
  // without changing that index.
  stage.insert(circle);

  std::vector<Point> star;
  for (int i = 0; i < 10; ++i) {
    // Odd points sit on the inner radius 9, even ones on 22, at 36-degree steps from (0, -22),
    // which makes the outline concave.
    const double r = i % 2 ? 9 : 22, t = -M_PI / 2 + i * M_PI / 5;
    star.push_back({r * std::cos(t), r * std::sin(t)});
  }
  auto polygon = Polygon::create(star);
  polygon->x = 95;
  polygon->y = 78;
  polygon->setFillColor(0.2, 0.85, 0.9);
  stage.insert(polygon);

  auto group = Group::create();
  group->x = 135;
  group->y = 75;
  group->rotation = 30;
  group->alpha = 0.8;
  auto bar = Rect::create(34, 14);
  bar->setFillColor(0.9, 0.2, 0.7);
  group->insert(bar);
  auto pill = Rect::create(20, 10, 5);
  pill->y = 18;
  pill->setFillColor(1, 1, 1);
  group->insert(pill);
  stage.insert(group);

  auto line = Line::create({{8, 112}, {80, 104}, {150, 114}});
  line->strokeWidth = 2;
  line->setStrokeColor(0.6, 0.9, 0.3);
  stage.insert(line);
}

}  // namespace render_test
