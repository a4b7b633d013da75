#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/display/bitmap.hpp"
#include "engine/display/geometry.hpp"

namespace engine::resample {

// A picture's pixels made ready for turned drawing: premultiplied ARGB8888 words,
// shrunk by area averaging where it is drawn smaller than its pixels.
struct Prepared {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

// The `source` pixels of a straight-RGBA bitmap, at most `width` x `height`.
Prepared prepare(const Bitmap& bitmap, const SDL_Rect& source, int width, int height);

// Draws the prepared picture, stretched over `local` and placed by `m` (local
// units to output pixels), into the output pixels of `box`, tinted by `tint`.
// Colour is sampled bilinearly on premultiplied values, so clear texels never
// darken their neighbours, and the outline covers each pixel by its share:
// turned pictures get smooth, clean edges. Answers straight ARGB8888 words, row
// by row, box.w * box.h of them.
std::vector<std::uint32_t> transformed(const Prepared& picture, const Affine& m, const Bounds& local,
                                       const SDL_Rect& box, SDL_Color tint);

}  // namespace engine::resample
