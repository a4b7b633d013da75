/*
 * Turns a bitmap into a small premultiplied picture and then draws that picture through an affine
 * map, all on the CPU. prepare cuts the wanted rectangle out of the bitmap and averages it down;
 * transformed walks the output box backwards into that result, one row at a time. A Prepared with
 * zero width is the sign for nothing to draw, and transformed answers it with clear words. Colour
 * stays premultiplied from the first averaging to the last bilinear step and is divided by alpha
 * only just before the tint.
 */
#include "resample.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::resample {

namespace {

// Weights of the source samples covered by each of `to` cells spread over `from` samples.
struct Span {
  // weights[k] belongs to sample first + k.
  int first = 0;
  std::vector<float> weights;
};

// Cell i covers the stretch from i * step to (i + 1) * step, and each sample's weight is its
// overlap divided by step, so a cell's weights add up to about 1. With 5 samples and 2 cells, step
// is 2.5: cell 0 starts at 0 with weights 0.4, 0.4, 0.2 and cell 1 starts at 2 with 0.2, 0.4, 0.4.
// `to` must be above zero.
std::vector<Span> areaSpans(int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(to));
  const double step = double(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Span& s = spans[static_cast<std::size_t>(i)];
    s.first = static_cast<int>(std::floor(a));
    // Rounding can push b just past `from` in the last cell; the min keeps the index on an
    // existing sample.
    const int last = std::min(from - 1, static_cast<int>(std::ceil(b)) - 1);
    for (int k = s.first; k <= last; ++k)
      s.weights.push_back(static_cast<float>((std::min(b, k + 1.0) - std::max(a, double(k))) / step));
  }
  return spans;
}

// Clamping comes before the added half, so the largest value is 255.5, which truncates to 255 and
// cannot wrap.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

Prepared prepare(const Bitmap& bitmap, const SDL_Rect& source, int width, int height) {
  Prepared out;
  const SDL_Surface* surface = bitmap.surface();
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  SDL_Rect s{0, 0, 0, 0};
  if (!SDL_IntersectRect(&source, &whole, &s)) return out;
  // The result is never larger than the source, and a zero or negative request becomes one pixel.
  // The intersection above guarantees s.w and s.h of at least 1, which clamp needs.
  const int w = std::clamp(width, 1, s.w), h = std::clamp(height, 1, s.h);
  // Premultiplied source rows first, then area averaging across and down.
  std::vector<float> pre(static_cast<std::size_t>(s.w) * s.h * 4);
  for (int y = 0; y < s.h; ++y) {
    // Pitch is in bytes and may include padding, so rows are reached through it and not through
    // the width.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                      static_cast<std::ptrdiff_t>(s.y + y) * surface->pitch + s.x * 4;
    for (int x = 0; x < s.w; ++x) {
      const std::uint8_t* p = row + x * 4;
      const float a = p[3] / 255.0f;
      float* q = &pre[(static_cast<std::size_t>(y) * s.w + x) * 4];
      // Weighting colour by alpha keeps the hidden colour of clear pixels out of the averages.
      // Alpha itself stays on the 0 to 255 scale.
      q[0] = p[0] * a, q[1] = p[1] * a, q[2] = p[2] * a, q[3] = p[3];
    }
  }
  const auto across = areaSpans(s.w, w), down = areaSpans(s.h, h);
  // Only the width has shrunk here; all s.h rows remain for the pass down.
  std::vector<float> narrow(static_cast<std::size_t>(w) * s.h * 4, 0.0f);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Span& span = across[static_cast<std::size_t>(x)];
      float* q = &narrow[(static_cast<std::size_t>(y) * w + x) * 4];
      for (std::size_t k = 0; k < span.weights.size(); ++k) {
        const float* p = &pre[(static_cast<std::size_t>(y) * s.w + span.first + k) * 4];
        for (int c = 0; c < 4; ++c) q[c] += p[c] * span.weights[k];
      }
    }
  }
  out.width = w;
  out.height = h;
  out.argb.assign(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const Span& span = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < span.weights.size(); ++k) {
        const float* p = &narrow[((span.first + k) * w + x) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += p[c] * span.weights[k];
      }
      out.argb[static_cast<std::size_t>(y) * w + x] = (std::uint32_t(byte(sum[3])) << 24) |
                                                      (std::uint32_t(byte(sum[0])) << 16) |
                                                      (std::uint32_t(byte(sum[1])) << 8) | byte(sum[2]);
    }
  }
  return out;
}

std::vector<std::uint32_t> transformed(const Prepared& picture, const Affine& m, const Bounds& local,
                                       const SDL_Rect& box, SDL_Color tint) {
  // Negative box sides count as zero, and the early returns below hand back this buffer still
  // clear.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(0, box.w)) * std::max(0, box.h), 0);
  if (picture.width <= 0 || picture.height <= 0 || local.width() <= 0 || local.height() <= 0) return out;
  // A map that flattens the picture to a line or point has no inverse to walk back through.
  if (std::abs(m.determinant()) < 1e-12) return out;
  const Affine toLocal = m.inverse();
  // Local units per output pixel across each pair of sides: the outline's cover in pixels.
  const double gx = std::hypot(toLocal.a, toLocal.c), gy = std::hypot(toLocal.b, toLocal.d);
  // Texels per local unit, taken from the prepared size because the picture may have been shrunk.
  const double kx = picture.width / local.width(), ky = picture.height / local.height();
  const int pw = picture.width, ph = picture.height;
  const std::uint32_t* texels = picture.argb.data();
  constexpr std::uint32_t kPair = 0x00ff00ff;
  // Straight colour from premultiplied: 255 / alpha in 16.16.
  static const auto kInverse = [] {
    std::array<std::uint32_t, 256> t{};
    for (int a = 1; a < 256; ++a) t[a] = static_cast<std::uint32_t>((255u << 16) / a);
    return t;
  }();
  // Blends two 8-bit channels at once, each in its own 16-bit half. The weights add up to 256, so
  // a half peaks at 255 * 256 = 65280 and never carries into the other. Values 100 and 200 with w
  // = 64 give 125.
  auto lerpPairs = [](std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    return ((a * (256 - w) + b * w) >> 8) & kPair;
  };
  // An opaque tint gives 256, so full cover followed by the shift by 8 leaves alpha unchanged.
  const double alphaScale = tint.a / 255.0 * 256;

  for (int y = 0; y < box.h; ++y) {
    const Point q0 = toLocal.apply({box.x + 0.5, box.y + y + 0.5});
    // Along a row every measure below moves by a fixed step per pixel; only the
    // pixels the outline can reach are visited.
    double from = 0, to = box.w;
    // Narrows from..to to the pixels where start + t * step lies between lo and hi. When step is
    // almost zero the value is constant along the row, so the row is either left alone or emptied.
    auto keep = [&](double start, double step, double lo, double hi) {
      if (std::abs(step) < 1e-12) {
        if (start <= lo || start >= hi) to = from - 1;
        return;
      }
      double t0 = (lo - start) / step, t1 = (hi - start) / step;
      if (t0 > t1) std::swap(t0, t1);
      from = std::max(from, t0);
      to = std::min(to, t1);
    };
    // The limits are widened by half an output pixel because the cover fades out that far beyond
    // each side.
    keep(q0.x, toLocal.a, local.xMin - 0.5 * gx, local.xMax + 0.5 * gx);
    keep(q0.y, toLocal.b, local.yMin - 0.5 * gy, local.yMax + 0.5 * gy);
    // Rounding outwards may let in a pixel too many at either end; the cover test in the loop
    // drops it.
    const int first = std::max(0, static_cast<int>(std::floor(from)));
    const int last = std::min(box.w - 1, static_cast<int>(std::ceil(to)));
    if (first > last) continue;
    // Distances to the sides in output pixels, and texel positions in 16.16.
    const double qx = q0.x + first * toLocal.a, qy = q0.y + first * toLocal.b;
    double left = (qx - local.xMin) / gx, right = (local.xMax - qx) / gx;
    double top = (qy - local.yMin) / gy, bottom = (local.yMax - qy) / gy;
    const double stepX = toLocal.a / gx, stepY = toLocal.b / gy;
    // Subtracting half a texel makes whole numbers fall on texel centres. With 4 texels over 8
    // local units, a point 3 units in gives 3 * 0.5 - 0.5 = 1, exactly the centre of texel 1.
    double u = ((qx - local.xMin) * kx - 0.5) * 65536, v = ((qy - local.yMin) * ky - 0.5) * 65536;
    const double du = toLocal.a * kx * 65536, dv = toLocal.b * ky * 65536;
    const double uMax = (pw - 1) * 65536.0, vMax = (ph - 1) * 65536.0;
    std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * box.w;
    for (int x = first; x <= last;
         ++x, left += stepX, right -= stepX, top += stepY, bottom -= stepY, u += du, v += dv) {
      // A pixel centred on a side gets 0.5, one half a pixel inside gets 1 and one half a pixel
      // outside gets 0.
      const double across = std::min(left, right) + 0.5, down = std::min(top, bottom) + 0.5;
      if (across <= 0 || down <= 0) continue;
      const auto cover = static_cast<std::uint32_t>(std::min(across, 1.0) * std::min(down, 1.0) * alphaScale);
      // Bilinear on texel centres, clamped inside the picture: the edge comes from the cover.
      const auto fu = static_cast<std::int32_t>(std::clamp(u, 0.0, uMax));
      const auto fv = static_cast<std::int32_t>(std::clamp(v, 0.0, vMax));
      const int x0 = fu >> 16, y0 = fv >> 16;
      // On the last column or row the neighbour is the texel itself, which keeps the index inside
      // the picture.
      const int x1 = std::min(x0 + 1, pw - 1), y1 = std::min(y0 + 1, ph - 1);
      const std::uint32_t wx = (fu >> 8) & 0xff, wy = (fv >> 8) & 0xff;
      const std::uint32_t p00 = texels[y0 * pw + x0], p10 = texels[y0 * pw + x1];
      const std::uint32_t p01 = texels[y1 * pw + x0], p11 = texels[y1 * pw + x1];
      const std::uint32_t rb =
          lerpPairs(lerpPairs(p00 & kPair, p10 & kPair, wx), lerpPairs(p01 & kPair, p11 & kPair, wx), wy);
      const std::uint32_t ag = lerpPairs(lerpPairs((p00 >> 8) & kPair, (p10 >> 8) & kPair, wx),
                                         lerpPairs((p01 >> 8) & kPair, (p11 >> 8) & kPair, wx), wy);
      const std::uint32_t alpha = ag >> 16;
      const std::uint32_t shown = (alpha * cover) >> 8;
      // The word is already clear, and skipping also keeps alpha 0 away from the division table.
      if (shown == 0) continue;
      // Back to straight colour for straight-alpha blending, then the tint.
      const std::uint32_t inverse = kInverse[alpha];
      // The cap catches a colour channel that comes out above its alpha.
      const std::uint32_t r = std::min(255u, ((rb >> 16) * inverse) >> 16);
      const std::uint32_t g = std::min(255u, ((ag & 0xff) * inverse) >> 16);
      const std::uint32_t b = std::min(255u, ((rb & 0xff) * inverse) >> 16);
      // Adding 127 rounds the division, and a tint channel of 255 leaves the colour as it was. The
      // tint's alpha is already part of `shown`.
      row[x] = (std::min(255u, shown) << 24) | (((r * tint.r + 127) / 255) << 16) | (((g * tint.g + 127) / 255) << 8) |
               ((b * tint.b + 127) / 255);
    }
  }
  return out;
}

}  // namespace engine::resample
