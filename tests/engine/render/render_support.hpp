/*
 * Small helpers for tests that look at pixels: they build bitmaps of plain colours and read single
 * pixels back as four channels. Colours go in as 0xRRGGBBAA and come out in the same order, so
 * what was painted can be compared directly with what was drawn.
 */
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "engine/display/bitmap.hpp"
#include "engine/display/device.hpp"

namespace render_test {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  // The tolerance holds for each channel on its own, both ends included, to absorb rounding in
  // blending.
  bool near(const Rgba& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance &&
           std::abs(a - o.a) <= tolerance;
  }
  bool nearRgb(const Rgba& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
  // Alpha is ignored, so a clear pixel with no colour counts as black too; compare with kBlack to
  // demand an opaque one.
  bool black() const { return r == 0 && g == 0 && b == 0; }
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

inline Rgba at(const engine::Bitmap& bitmap, int x, int y) {
  // The red byte is the highest: 0xff800040 reads as r 255, g 128, b 0, a 64.
  const std::uint32_t p = bitmap.pixel(x, y);
  return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

inline const Rgba kRed{255, 0, 0, 255};
inline const Rgba kBlack{0, 0, 0, 255};

// A content area of w x h units.
inline engine::DisplaySettings contentOf(double w, double h) {
  engine::DisplaySettings s;
  s.contentWidth = w;
  s.contentHeight = h;
  return s;
}

// A bitmap of one colour (0xRRGGBBAA).
inline std::shared_ptr<engine::Bitmap> solid(int w, int h, std::uint32_t rgba) {
  auto b = engine::Bitmap::blank(w, h);
  SDL_Surface* s = b->surface();
  // The null rectangle means the whole surface. SDL_MapRGBA puts the channels in the surface's own
  // order, so the caller needn't know its format.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff));
  return b;
}

// Paints a rectangle of a bitmap in place.
inline void paint(engine::Bitmap& b, int x, int y, int w, int h, std::uint32_t rgba) {
  SDL_Surface* s = b.surface();
  SDL_Rect r{x, y, w, h};
  // SDL_FillRect overwrites without blending, alpha included, and cuts the rectangle to the
  // surface's clip area.
  SDL_FillRect(s, &r, SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff));
}

}  // namespace render_test
