/*
 * Draws a tree of display objects with SDL's 2D renderer. frame() and capture() walk it through
 * drawObject(), which carries transform and alpha from parent to child and picks a method for each
 * kind. These end in texture copies, filled rectangles, or triangles collected in vertices_ and
 * indices_. Waiting triangles have to be flushed before anything else is drawn or the target or
 * clip changes, or the painting order breaks. Textures, variants, resampled pictures and shapes
 * are cached between frames, and sweepTextures() drops stale ones after each frame.
 */
#include "draw_path.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "resample.hpp"
#include "tessellate.hpp"

namespace engine {

namespace {

// Larger intermediate pictures than this are refused rather than allocated.
constexpr int kMaxTargetSide = 8192;

// Limited to 0..1 and then rounded: 0.5 gives 127.5, which becomes 128.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The inherited alpha scales only the alpha channel; the colour stays straight, not premultiplied.
SDL_Color colorOf(const Color& c, double alpha) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

// The root of the area scale evens out unequal scales: 2 across and 8 down give 4.
double pixelsPerUnit(const Affine& m) { return std::sqrt(std::abs(m.determinant())); }

// frame() and capture() start from this, so an object deep in a tree is drawn where it stands;
// without a parent it is the identity.
Affine parentTransform(const DisplayObject& object) {
  return object.parent() ? object.parent()->contentTransform() : Affine{};
}

// Far beyond any output, yet safe to turn into an int.
constexpr double kFar = 1e8;

// Rounds to the nearest pixel edge, halves going down: 2.5 gives 2, 2.6 gives 3. Both edges of a
// rectangle use it, so neighbours that share an edge neither overlap nor leave a gap.
int toPixel(double v) { return static_cast<int>(std::ceil(std::clamp(v, -kFar, kFar) - 0.5)); }

SDL_FPoint vertexAt(Point p) {
  return {static_cast<float>(std::clamp(p.x, -kFar, kFar)), static_cast<float>(std::clamp(p.y, -kFar, kFar))};
}

// SDL's software rasteriser overflows its integer maths on triangles some
// ten thousand pixels across, so geometry is cut to a band around any output.
constexpr double kGuard = 8192;

// Colour and texture position are mixed along with the place, so a cut triangle keeps its shading
// and picture.
SDL_Vertex lerp(const SDL_Vertex& a, const SDL_Vertex& b, double t) {
  auto mix = [t](double u, double v) { return u + (v - u) * t; };
  auto mix8 = [&](Uint8 u, Uint8 v) { return static_cast<Uint8>(std::lround(mix(u, v))); };
  return {
      {static_cast<float>(mix(a.position.x, b.position.x)), static_cast<float>(mix(a.position.y, b.position.y))},
      {mix8(a.color.r, b.color.r), mix8(a.color.g, b.color.g), mix8(a.color.b, b.color.b), mix8(a.color.a, b.color.a)},
      {static_cast<float>(mix(a.tex_coord.x, b.tex_coord.x)), static_cast<float>(mix(a.tex_coord.y, b.tex_coord.y))}};
}

// Sutherland-Hodgman against one side of the guard band.
std::vector<SDL_Vertex> clipSide(const std::vector<SDL_Vertex>& in, bool yAxis, double sign) {
  std::vector<SDL_Vertex> out;
  // Positive inside the band. A sign of 1 tests against +8192, -1 against -8192.
  auto dist = [&](const SDL_Vertex& v) { return kGuard - sign * (yAxis ? v.position.y : v.position.x); };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const SDL_Vertex& a = in[i];
    const SDL_Vertex& b = in[(i + 1) % in.size()];
    const double da = dist(a), db = dist(b);
    if (da >= 0) out.push_back(a);
    // An edge that crosses the side adds the crossing point: from x = 8000 to 9000, da is 192 and
    // db is -808, so t is 0.192 and x is 8192. One distance is negative and the other is not, so
    // da - db cannot be zero.
    if ((da >= 0) != (db >= 0)) out.push_back(lerp(a, b, da / (da - db)));
  }
  return out;
}

bool inGuard(const SDL_Vertex& v) { return std::abs(v.position.x) <= kGuard && std::abs(v.position.y) <= kGuard; }

void clipToGuard(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) {
  // With everything inside the band the batch stays as it is.
  if (std::all_of(vertices.begin(), vertices.end(), inGuard)) return;
  std::vector<SDL_Vertex> outV;
  std::vector<int> outI;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    std::vector<SDL_Vertex> poly{vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]};
    if (!std::all_of(poly.begin(), poly.end(), inGuard)) {
      // The sides come in the order +x, -x, +y, -y. Each cut can add a corner, so a triangle may
      // end with up to seven; fewer than three means that nothing is left.
      for (int side = 0; side < 4 && poly.size() >= 3; ++side) poly = clipSide(poly, side >= 2, side % 2 ? -1 : 1);
    }
    if (poly.size() < 3) continue;
    const int base = static_cast<int>(outV.size());
    outV.insert(outV.end(), poly.begin(), poly.end());
    // The cut shape is convex, so a fan from its first corner covers it: five corners give
    // (0,1,2), (0,2,3) and (0,3,4).
    for (int k = 1; k + 1 < static_cast<int>(poly.size()); ++k) outI.insert(outI.end(), {base, base + k, base + k + 1});
  }
  vertices.swap(outV);
  indices.swap(outI);
}

// A single infinite or NaN entry would spread into the pixel positions computed from the
// transform.
bool finite(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.tx) &&
         std::isfinite(m.ty);
}

// Pixels whose centres fall inside the bounds.
SDL_Rect pixelRect(const Bounds& b) {
  // From 0.4 to 2.6 gives columns 0 to 2, with centres at 0.5, 1.5 and 2.5. A sliver that lies
  // between two centres gets a size of 0.
  const int x0 = toPixel(b.xMin), y0 = toPixel(b.yMin);
  const int x1 = toPixel(b.xMax), y1 = toPixel(b.yMax);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Gives an all-zero rectangle when the two do not meet, so callers need to test only the size.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
  return out;
}

// A render target holds premultiplied colour (straight blending onto a
// transparent start gives exactly that); the rest of the path wants straight.
void unpremultiply(std::uint8_t* p) {
  const unsigned a = p[3];
  if (a == 0) {
    p[0] = p[1] = p[2] = 0;
    return;
  }
  if (a == 255) return;
  // Divides by alpha with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap
  // catches a colour value above its alpha, which would pass 255.
  for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a));
}

// Text rasters are cached per scale; small steps keep an animated scale from
// rasterising every frame.
double rasterScale(double ppu, double w, double h) {
  // Rounded to eighths and at least one eighth: 1.3 gives 1.25.
  double q = std::max(0.125, std::round(ppu * 8) / 8);
  const double longest = std::max(w, h);
  // Holds the longer side to 4096 pixels: text 8192 units long gets a scale of at most 0.5.
  if (longest > 0) q = std::min(q, 4096.0 / longest);
  return q;
}

}  // namespace

DrawPath::DrawPath(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  // Variants and resampling are used only with SDL's software renderer; if the query fails, they
  // stay off.
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Room for 1024 quads, at 4 vertices and 6 indices each, before the vectors have to grow.
  vertices_.reserve(4096);
  indices_.reserve(6144);
}

DrawPath::~DrawPath() {
  // These are raw SDL handles, so this object has to be destroyed before its renderer.
  for (auto& [id, cached] : textures_) SDL_DestroyTexture(cached.texture.texture);
  for (auto& [key, variant] : variants_) SDL_DestroyTexture(variant.texture.texture);
}

// ---- frames

void DrawPath::frame(const DisplayObject& root, const Viewport& viewport) {
  // Counted up first, so entries used below carry this frame's number when sweepTextures()
  // compares them.
  ++frame_;
  // A null texture means the renderer's own output.
  switchTarget({nullptr, viewport.outputWidth, viewport.outputHeight, std::nullopt});
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Scales first and shifts afterwards: with a scale of 2 and an offset of 10, x = 5 lands on
  // pixel 20.
  const Affine base{viewport.scale, 0, 0, viewport.scale, viewport.offsetX, viewport.offsetY};
  drawObject(root, base * parentTransform(root), 1.0);
  flush();
  // Runs after the flush, because it destroys textures that a waiting batch could still name.
  sweepTextures();
}

// Draws one object and its children into an offscreen texture and reads it back with straight
// alpha. Gives null if the object is empty or too large, or if SDL fails.
std::shared_ptr<Bitmap> DrawPath::capture(const DisplayObject& object, double scale) {
  const Bounds cb = object.contentBounds();
  // Written as a negation so that a NaN scale is refused too.
  if (cb.empty() || !(scale > 0)) return nullptr;
  // Checked before the casts below, since turning an out-of-range double into an int is undefined.
  // NaN fails the test as well.
  for (double v : {cb.xMin * scale, cb.yMin * scale, cb.xMax * scale, cb.yMax * scale})
    if (!(std::abs(v) < kFar)) return nullptr;
  // Rounds outward to keep partly covered pixels, while the 1e-6 stops rounding noise from adding
  // a column: an edge at 10.0000001 still ends at 10.
  const int x0 = static_cast<int>(std::floor(cb.xMin * scale + 1e-6));
  const int y0 = static_cast<int>(std::floor(cb.yMin * scale + 1e-6));
  const int x1 = static_cast<int>(std::ceil(cb.xMax * scale - 1e-6));
  const int y1 = static_cast<int>(std::ceil(cb.yMax * scale - 1e-6));
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || w > kMaxTargetSide || h > kMaxTargetSide) return nullptr;

  flush();
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture) return nullptr;
  const TargetState saved = target_;
  switchTarget({texture, w, h, std::nullopt});
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  // Brings the picture's top left corner to pixel (0, 0) after scaling. With the parent's
  // transform included, the object looks as it does in the content.
  const Affine base = Affine::translate(-x0, -y0) * Affine::scale(scale, scale) * parentTransform(object);
  drawObject(object, base, 1.0);
  // The pixels are read next, so the last triangles have to be on the target by now.
  flush();
  auto bitmap = Bitmap::blank(w, h);
  bool ok = bitmap && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, bitmap->surface()->pixels,
                                           bitmap->surface()->pitch) == 0;
  // Restored before the texture goes, and after a failed read too, so drawing can go on where it
  // stopped.
  switchTarget(saved);
  SDL_DestroyTexture(texture);
  if (!ok) return nullptr;
  auto* pixels = static_cast<std::uint8_t*>(bitmap->surface()->pixels);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = pixels + y * bitmap->surface()->pitch;
    for (int x = 0; x < w; ++x) unpremultiply(row + 4 * x);
  }
  return bitmap;
}

std::shared_ptr<Bitmap> DrawPath::readOutput(int width, int height) {
  // Triangles still waiting would be missing from the picture.
  flush();
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap = Bitmap::blank(width, height);
  if (!bitmap) return nullptr;
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, bitmap->surface()->pixels,
                           bitmap->surface()->pitch) != 0)
    return nullptr;
  return bitmap;
}

// ---- the tree

void DrawPath::drawObject(const DisplayObject& object, const Affine& parent, double alpha) {
  if (!object.isVisible) return;
  // Alpha multiplies down the tree: 0.5 inside a group at 0.5 draws at 0.25.
  const double a = alpha * std::clamp(object.alpha, 0.0, 1.0);
  if (!(a > 0)) return;  // also NaN
  const Affine m = parent * object.transform();
  if (!finite(m)) return;
  // A mask without a bitmap is ignored and the object drawn whole.
  if (object.mask() && object.mask()->bitmap()) {
    drawMasked(object, m, a);
    return;
  }
  drawContent(object, m, a);
}

void DrawPath::drawContent(const DisplayObject& object, const Affine& m, double alpha) {
  // The kind and the actual class have to agree: an object whose cast fails is skipped.
  switch (object.kind()) {
    case ObjectKind::Group:
      if (auto* g = dynamic_cast<const Group*>(&object)) drawGroup(*g, m, alpha);
      break;
    case ObjectKind::Image:
      if (auto* i = dynamic_cast<const Image*>(&object)) drawImage(*i, m, alpha);
      break;
    case ObjectKind::Text:
      if (auto* t = dynamic_cast<const Text*>(&object)) drawText(*t, m, alpha);
      break;
    case ObjectKind::Rect:
    case ObjectKind::RoundedRect:
      if (auto* r = dynamic_cast<const Rect*>(&object)) drawRect(*r, m, alpha);
      break;
    case ObjectKind::Circle:
      if (auto* c = dynamic_cast<const Circle*>(&object)) drawCircle(*c, m, alpha);
      break;
    case ObjectKind::Polygon:
      if (auto* p = dynamic_cast<const Polygon*>(&object)) drawPolygon(*p, m, alpha);
      break;
    case ObjectKind::Line:
      if (auto* l = dynamic_cast<const Line*>(&object)) drawLine(*l, m, alpha);
      break;
  }
}

void DrawPath::drawGroup(const Group& group, const Affine& m, double alpha) {
  if (!group.clip) {
    for (const auto& child : group.children()) drawObject(*child, m, alpha);
    return;
  }
  // The clip's bounding box in pixels; nested clips intersect.
  const SDL_Rect current = target_.clip.value_or(SDL_Rect{0, 0, target_.width, target_.height});
  const SDL_Rect wanted = intersect(current, pixelRect(transformBounds(m, *group.clip)));
  // No child could show, so the whole branch is left out.
  if (wanted.w <= 0 || wanted.h <= 0) return;
  const std::optional<SDL_Rect> saved = target_.clip;
  // Triangles collected so far belong under the old clip and the children's under the new one,
  // hence a flush before each change.
  flush();
  target_.clip = wanted;
  applyClip();
  for (const auto& child : group.children()) drawObject(*child, m, alpha);
  flush();
  target_.clip = saved;
  applyClip();
}

// Draws the object into a layer, weights each pixel by the mask and copies the layer back. The
// layer covers only the visible part of the mask's box, so what lies outside the mask does not
// show.
void DrawPath::drawMasked(const DisplayObject& object, const Affine& m, double alpha) {
  const Mask& mask = *object.mask();
  const double mw = mask.width(), mh = mask.height();
  // A zero scale would leave maskToPixels without an inverse.
  if (mw <= 0 || mh <= 0 || object.maskScaleX == 0 || object.maskScaleY == 0) return;

  // Groups carry the mask at their origin, other objects at their centre.
  Point centre{object.maskX, object.maskY};
  if (object.kind() != ObjectKind::Group) {
    const Bounds lb = object.localBounds();
    centre.x += (lb.xMin + lb.xMax) / 2;
    centre.y += (lb.yMin + lb.yMax) / 2;
  }
  // Reads from right to left: mask units around its centre are scaled, turned, moved to the mask's
  // place on the object and then taken to pixels.
  const Affine maskToPixels = m * Affine::translate(centre.x, centre.y) * Affine::rotate(object.maskRotation) *
                              Affine::scale(object.maskScaleX, object.maskScaleY);
  const SDL_Rect view = target_.clip.value_or(SDL_Rect{0, 0, target_.width, target_.height});
  const SDL_Rect box = intersect(view, pixelRect(transformBounds(maskToPixels, {-mw / 2, -mh / 2, mw / 2, mh / 2})));
  if (box.w <= 0 || box.h <= 0 || box.w > kMaxTargetSide || box.h > kMaxTargetSide) return;

  flush();
  SDL_Texture* layer = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, box.w, box.h);
  if (!layer) return;
  const TargetState saved = target_;
  switchTarget({layer, box.w, box.h, std::nullopt});
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  // Goes to drawContent() because m and alpha already include the object's own, and drawObject()
  // would lead back to the mask.
  drawContent(object, Affine::translate(-box.x, -box.y) * m, alpha);
  flush();
  // ARGB8888 words throughout: no conversion on read-back, the fast blit on the way out.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(box.w) * box.h);
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), box.w * 4) == 0;
  switchTarget(saved);
  SDL_DestroyTexture(layer);
  if (!ok) return;

  // Weight every pixel by the mask's luminance under its centre.
  const Affine toMask = maskToPixels.inverse();
  for (int y = 0; y < box.h; ++y) {
    std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * box.w;
    for (int x = 0; x < box.w; ++x) {
      const std::uint32_t a = row[x] >> 24;
      if (a == 0) continue;
      // The 0.5 picks the pixel's centre; box.x and box.y lead from the layer back to the target,
      // where toMask starts.
      const Point q = toMask.apply({box.x + x + 0.5, box.y + y + 0.5});
      const double coverage = std::clamp(mask.coverage(q.x, q.y), 0.0, 1.0);
      // Shifting takes the word apart into red, green, blue and alpha, the order unpremultiply()
      // works on.
      std::uint8_t c[4] = {std::uint8_t(row[x] >> 16), std::uint8_t(row[x] >> 8), std::uint8_t(row[x]),
                           std::uint8_t(a)};
      unpremultiply(c);
      // Only alpha takes the weight, as the colour is straight by now: 200 at a coverage of 0.25
      // becomes 50.
      const auto weighted = static_cast<std::uint32_t>(std::lround(a * coverage));
      row[x] = (weighted << 24) | (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
    }
  }
  SDL_Texture* result = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, box.w, box.h);
  if (!result) return;
  SDL_UpdateTexture(result, nullptr, pixels.data(), box.w * 4);
  const Texture layerTexture{result, box.w, box.h, false};
  // The null bitmap keeps this one-off layer out of the variant cache. Source and destination have
  // the same size, so it is copied pixel for pixel.
  drawTexture(layerTexture, nullptr, Affine{},
              {double(box.x), double(box.y), double(box.x + box.w), double(box.y + box.h)}, {0, 0, box.w, box.h},
              {255, 255, 255, 255});
  flush();
  SDL_DestroyTexture(result);
}

// ---- objects

void DrawPath::drawImage(const Image& image, const Affine& m, double alpha) {
  const auto& bitmap = image.bitmap();
  if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) return;
  const Bounds lb = image.localBounds();
  if (lb.width() == 0 || lb.height() == 0 || outsideView(m, lb, 0)) return;
  const Texture* texture = textureFor(bitmap);
  if (!texture) return;
  const PixelRect& src = image.source();
  SDL_Rect source{src.x, src.y, src.w, src.h};
  // Without a usable source rectangle the whole bitmap is drawn.
  if (src.w <= 0 || src.h <= 0) source = {0, 0, bitmap->width(), bitmap->height()};
  drawTexture(*texture, bitmap.get(), m, lb, source, colorOf(image.fill, alpha));
}

void DrawPath::drawText(const Text& text, const Affine& m, double alpha) {
  const Bounds lb = text.localBounds();
  if (lb.width() <= 0 || lb.height() <= 0 || text.fill.a <= 0 || outsideView(m, lb, 0)) return;
  // Rasterised at the scale it lands on screen so it stays crisp.
  const auto raster = text.raster(rasterScale(pixelsPerUnit(m), lb.width(), lb.height()));
  if (!raster) return;
  const Texture* texture = textureFor(raster);
  if (!texture) return;
  // The raster already has about the output's size, but m and lb still decide where and how large
  // it lands.
  drawTexture(*texture, raster.get(), m, lb, {0, 0, texture->width, texture->height}, colorOf(text.fill, alpha));
}

void DrawPath::drawRect(const Rect& rect, const Affine& m, double alpha) {
  const Bounds lb = rect.localBounds();
  if (outsideView(m, lb, rect.strokeWidth)) return;
  const auto outline = tessellate::roundedRect(lb, rect.cornerRadius, pixelsPerUnit(m));
  // Four points mean square corners, which a plain rectangle fill can draw. Rounded ones try a
  // cached shape next and fall back to triangles.
  if (outline.size() == 4 && rect.fill.a > 0) {
    fillRect(m, lb, colorOf(rect.fill, alpha));
    if (rect.strokeWidth > 0 && rect.stroke.a > 0)
      addQuads(m, tessellate::strokeRing(outline, rect.strokeWidth), colorOf(rect.stroke, alpha));
    return;
  }
  if (rect.fill.a > 0) {
    const double ppu = pixelsPerUnit(m);
    const int pw = static_cast<int>(std::ceil(lb.width() * ppu)), ph = static_cast<int>(std::ceil(lb.height() * ppu));
    if (pw > 0 && ph > 0 && pw <= 4096 && ph <= 4096) {
      // A radius cannot pass half the shorter side: a rectangle of 100 by 20 gets at most 10.
      const double r = std::min(rect.cornerRadius, std::min(lb.width(), lb.height()) / 2);
      if (const auto shape = roundedShape(pw, ph, r * ppu)) {
        if (const Texture* texture = textureFor(shape)) {
          drawTexture(*texture, shape.get(), m, lb, {0, 0, pw, ph}, colorOf(rect.fill, alpha));
          if (rect.strokeWidth > 0 && rect.stroke.a > 0)
            addQuads(m, tessellate::strokeRing(outline, rect.strokeWidth), colorOf(rect.stroke, alpha));
          return;
        }
      }
    }
  }
  // Also reached by a rectangle that has a stroke but no fill.
  fillAndStroke(rect, m, alpha, outline, true);
}

std::shared_ptr<Bitmap> DrawPath::roundedShape(int width, int height, double radius) {
  // The radius counts in quarter pixels, so 5.0 and 5.1 share one shape.
  const auto key = std::make_tuple(width, height, static_cast<int>(std::lround(radius * 4)));
  if (auto it = roundedShapes_.find(key); it != roundedShapes_.end()) {
    it->second.lastFrame = frame_;
    return it->second.bitmap;
  }
  auto bitmap = Bitmap::blank(width, height);
  if (!bitmap) return nullptr;
  SDL_Surface* surface = bitmap->surface();
  const double r = std::max(0.0, radius);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < width; ++x) {
      // Distance from the pixel centre to the nearest point of the inner
      // rectangle, less the radius: one pixel of smooth edge.
      const double px = x + 0.5, py = y + 0.5;
      const double dx = std::max({r - px, px - (width - r), 0.0});
      const double dy = std::max({r - py, py - (height - r), 0.0});
      // With r = 5 the corner pixel has dx = dy = 4.5, and 5 - 6.36 + 0.5 is below 0, so it stays
      // clear. Halfway along a side, 4.5 and 0 give 1, fully covered.
      const double coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
      std::uint8_t* p = row + x * 4;
      // White, so that tinting with the fill colour gives just that colour and one shape serves
      // them all.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
    }
  }
  roundedShapes_[key] = {bitmap, frame_};
  return bitmap;
}

void DrawPath::drawCircle(const Circle& circle, const Affine& m, double alpha) {
  const Bounds lb = circle.localBounds();
  if (outsideView(m, lb, circle.strokeWidth)) return;
  const Point c{(lb.xMin + lb.xMax) / 2, (lb.yMin + lb.yMax) / 2};
  const auto outline = tessellate::ellipse(c, lb.width() / 2, lb.height() / 2, pixelsPerUnit(m));
  fillAndStroke(circle, m, alpha, outline, true);
}

void DrawPath::drawPolygon(const Polygon& polygon, const Affine& m, double alpha) {
  const Bounds lb = polygon.localBounds();
  if (outsideView(m, lb, polygon.strokeWidth)) return;
  std::vector<Point> outline;
  outline.reserve(polygon.vertices().size());
  // Vertices count from the corner of the local bounds and are moved into local coordinates here.
  for (const Point& v : polygon.vertices()) outline.push_back({v.x + lb.xMin, v.y + lb.yMin});
  auto& cached = triangulations_[&polygon];
  // A new polygon can get the address of one that is gone. The weak pointer then no longer leads
  // to this object, and the triangles are worked out afresh.
  if (cached.polygon.lock().get() != &polygon) {
    cached.polygon = polygon.weak_from_this();
    cached.convex = tessellate::isConvex(outline);
    // A convex outline stores no triangles, since fillAndStroke() makes a strip of it.
    cached.indices = cached.convex ? std::vector<int>{} : tessellate::earClip(outline);
  }
  fillAndStroke(polygon, m, alpha, outline, cached.convex, &cached.indices);
}

void DrawPath::drawLine(const Line& line, const Affine& m, double alpha) {
  if (line.strokeWidth <= 0 || line.stroke.a <= 0) return;
  if (outsideView(m, line.localBounds(), line.strokeWidth)) return;
  addQuads(m, tessellate::strokePolyline(line.points(), line.strokeWidth), colorOf(line.stroke, alpha));
}

// Fills first, so that the stroke lies on top. The triangles are indices into outline and matter
// only when it is not convex; without them a concave outline is cut up here on each call.
void DrawPath::fillAndStroke(const DisplayObject& object, const Affine& m, double alpha,
                             const std::vector<Point>& outline, bool convex, const std::vector<int>* triangles) {
  if (outline.size() < 3) return;
  if (object.fill.a > 0) {
    if (convex) {
      // The strip is chosen from pixel positions, so the transform is already applied and
      // addTriangles() gets the identity.
      std::vector<Point> pixels;
      pixels.reserve(outline.size());
      for (const Point& q : outline) pixels.push_back(m.apply(q));
      addTriangles(Affine{}, pixels, tessellate::convexStrip(pixels), colorOf(object.fill, alpha));
    } else {
      addTriangles(m, outline, triangles ? *triangles : tessellate::earClip(outline), colorOf(object.fill, alpha));
    }
  }
  if (object.strokeWidth > 0 && object.stroke.a > 0)
    addQuads(m, tessellate::strokeRing(outline, object.strokeWidth), colorOf(object.stroke, alpha));
}

// ---- geometry batches

namespace {

// Mirrored scales pass as well, and drawTexture() flips for them; a quarter turn does not pass.
bool axisAligned(const Affine& m) { return std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9; }

SDL_BlendMode blendFor(SDL_Color color, bool opaqueSource) {
  // Replacing equals blending when nothing shows through, and is far cheaper.
  return color.a == 255 && opaqueSource ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}

}  // namespace

// Takes one of three ways: an upright picture is copied as a rectangle, a turned one is resampled
// under the software renderer, and the rest become a textured quad.
void DrawPath::drawTexture(const Texture& texture, const Bitmap* bitmap, const Affine& m, const Bounds& local,
                           const SDL_Rect& source, SDL_Color color) {
  if (color.a == 0 || source.w <= 0 || source.h <= 0) return;
  const SDL_BlendMode blend = blendFor(color, texture.opaque);
  if (axisAligned(m)) {
    SDL_Rect dst = pixelRect(transformBounds(m, local));
    if (dst.w <= 0 || dst.h <= 0) return;
    // Within a pixel of the source size: copy unscaled (SDL's fast blit).
    if (std::abs(dst.w - source.w) <= 1 && std::abs(dst.h - source.h) <= 1) {
      // A source 100 wide that lands on 101 pixels is drawn 100 wide.
      dst.w = source.w;
      dst.h = source.h;
    }
    // The transformed bounds have lost any mirroring, so it is read from the signs of the scales.
    const int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
    // Same size, no flip and no tint: a variant would hold the same pixels, so none is made.
    const bool plain = dst.w == source.w && dst.h == source.h && flip == 0 && color.r == 255 && color.g == 255 &&
                       color.b == 255 && color.a == 255;
    if (software_ && bitmap && !plain) {
      // If no variant can be had, the direct copy below takes over.
      if (const Texture* variant = variantFor(*bitmap, source, dst.w, dst.h, color, flip)) {
        flush();
        // Size, tint and flip are already in the variant's pixels, which leaves only the blend
        // mode to set.
        SDL_SetTextureBlendMode(variant->texture, variant->opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const SDL_Rect whole{0, 0, dst.w, dst.h};
        SDL_RenderCopy(renderer_, variant->texture, &whole, &dst);
        return;
      }
    }
    // The copy goes out directly, so triangles collected earlier have to be drawn before it.
    flush();
    SDL_SetTextureColorMod(texture.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture.texture, color.a);
    SDL_SetTextureBlendMode(texture.texture, blend);
    if (flip)
      SDL_RenderCopyEx(renderer_, texture.texture, &source, &dst, 0, nullptr, SDL_RendererFlip(flip));
    else
      SDL_RenderCopy(renderer_, texture.texture, &source, &dst);
    // The modulation is taken when the copy is queued; geometry wants it neutral.
    SDL_SetTextureColorMod(texture.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture.texture, 255);
    return;
  }
  // SDL's software geometry samples the nearest texel with hard edges: turned
  // pictures are resampled here instead.
  if (software_ && bitmap && filteredCopy(*bitmap, m, local, source, color)) return;
  // Texture coordinates are fractions of the whole texture: a source from 32 to 64 in a width of
  // 128 runs from 0.25 to 0.5.
  const float tw = static_cast<float>(texture.width), th = static_cast<float>(texture.height);
  const float u0 = source.x / tw, v0 = source.y / th, u1 = (source.x + source.w) / tw, v1 = (source.y + source.h) / th;
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const Point corners[4] = {
      {local.xMin, local.yMin}, {local.xMax, local.yMin}, {local.xMax, local.yMax}, {local.xMin, local.yMax}};
  // This flushes and empties the batch, so it has to come before the new vertices and their base
  // index.
  use(texture.texture, blend);
  const int base = static_cast<int>(vertices_.size());
  for (int i = 0; i < 4; ++i) {
    const Point p = m.apply(corners[i]);
    vertices_.push_back({vertexAt(p), color, uv[i]});
  }
  // Two triangles that share the diagonal from corner 0 to corner 2.
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// True means the picture is dealt with, also when none of it is in view; false sends drawTexture()
// on to the textured quad.
bool DrawPath::filteredCopy(const Bitmap& bitmap, const Affine& m, const Bounds& local, const SDL_Rect& source,
                            SDL_Color color) {
  const SDL_Rect view = target_.clip.value_or(SDL_Rect{0, 0, target_.width, target_.height});
  // A pixel more all round takes in the outline's partly covered pixels.
  const Bounds b = transformBounds(m, local);
  const SDL_Rect box = intersect(view, pixelRect({b.xMin - 1, b.yMin - 1, b.xMax + 1, b.yMax + 1}));
  if (box.w <= 0 || box.h <= 0) return true;
  if (static_cast<long>(box.w) * box.h > 2048L * 2048L) return false;
  // Shrunk pictures are averaged down to the size they land at first, so every
  // output pixel needs one bilinear sample.
  const double across = local.width() * std::hypot(m.a, m.b), down = local.height() * std::hypot(m.c, m.d);
  if (!(across < kMaxTargetSide) || !(down < kMaxTargetSide)) return false;
  const resample::Prepared& picture =
      preparedFor(bitmap, source, static_cast<int>(std::ceil(across)), static_cast<int>(std::ceil(down)));
  // The tint goes in here, so the layer needs no colour modulation when it is copied.
  const std::vector<std::uint32_t> pixels = resample::transformed(picture, m, local, box, color);
  flush();
  SDL_Texture* layer = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, box.w, box.h);
  if (!layer) return false;
  SDL_UpdateTexture(layer, nullptr, pixels.data(), box.w * 4);
  SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
  SDL_RenderCopy(renderer_, layer, nullptr, &box);
  SDL_DestroyTexture(layer);
  return true;
}

void DrawPath::fillRect(const Affine& m, const Bounds& local, SDL_Color color) {
  if (color.a == 0) return;
  // SDL's rectangle fill cannot turn, so a turned rectangle goes out as two triangles.
  if (!axisAligned(m)) {
    const std::vector<Point> quad{
        {local.xMin, local.yMin}, {local.xMax, local.yMin}, {local.xMax, local.yMax}, {local.xMin, local.yMax}};
    addQuads(m, quad, color);
    return;
  }
  const SDL_Rect dst = pixelRect(transformBounds(m, local));
  if (dst.w <= 0 || dst.h <= 0) return;
  // Has to come before the blend mode is set, because drawing a batch can change that mode.
  flush();
  SDL_SetRenderDrawBlendMode(renderer_, blendFor(color, true));
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(renderer_, &dst);
}

void DrawPath::use(SDL_Texture* texture, SDL_BlendMode blend) {
  // One call per primitive: SDL's software renderer gets slower, not faster,
  // with larger batches, and GPU renderers batch on their own.
  flush();
  // Both hold until the next use(), so each primitive calls it before adding its vertices.
  batchTexture_ = texture;
  batchBlend_ = blend;
}

// Draws the collected triangles and empties the batch. With nothing collected it draws nothing, so
// it can be called wherever the order might matter.
void DrawPath::flush() {
  // Cutting can remove every triangle, so the test for an empty batch comes after it.
  clipToGuard(vertices_, indices_);
  if (!indices_.empty()) {
    // SDL_RenderGeometry takes the blend mode from the texture if there is one, and otherwise from
    // the renderer's draw state.
    if (batchTexture_)
      SDL_SetTextureBlendMode(batchTexture_, batchBlend_);
    else
      SDL_SetRenderDrawBlendMode(renderer_, batchBlend_);
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }
  vertices_.clear();
  indices_.clear();
}

void DrawPath::addTriangles(const Affine& m, const std::vector<Point>& points, const std::vector<int>& indices,
                            SDL_Color color) {
  if (indices.empty() || color.a == 0) return;
  use(nullptr, blendFor(color, true));
  const int base = static_cast<int>(vertices_.size());
  for (const Point& local : points) {
    const Point p = m.apply(local);
    vertices_.push_back({vertexAt(p), color, {0, 0}});
  }
  // The indices count from the first of points, and base moves them to where those vertices lie in
  // the batch.
  for (int i : indices) indices_.push_back(base + i);
}

// Takes four corners per quad, in order around it; up to three points left over at the end are
// ignored.
void DrawPath::addQuads(const Affine& m, const std::vector<Point>& quads, SDL_Color color) {
  if (quads.empty() || color.a == 0) return;
  use(nullptr, blendFor(color, true));
  for (std::size_t q = 0; q + 3 < quads.size(); q += 4) {
    const int base = static_cast<int>(vertices_.size());
    for (std::size_t i = 0; i < 4; ++i) {
      const Point p = m.apply(quads[q + i]);
      vertices_.push_back({vertexAt(p), color, {0, 0}});
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// ---- targets, clipping, textures

void DrawPath::switchTarget(const TargetState& state) {
  // The waiting triangles belong to the old target and have to reach it before the switch.
  flush();
  target_ = state;
  SDL_SetRenderTarget(renderer_, state.texture);
  // Changing targets resets SDL's clip rectangle; ours is per target.
  applyClip();
}

void DrawPath::applyClip() {
  if (target_.clip)
    SDL_RenderSetClipRect(renderer_, &*target_.clip);
  else
    SDL_RenderSetClipRect(renderer_, nullptr);
}

Bounds DrawPath::visibleArea() const {
  const SDL_Rect r = target_.clip.value_or(SDL_Rect{0, 0, target_.width, target_.height});
  return {double(r.x), double(r.y), double(r.x + r.w), double(r.y + r.h)};
}

// The margin is a stroke width, of which half lies outside the outline. One spare pixel on each
// side keeps rounding from dropping an object at the border. Empty bounds count as outside.
bool DrawPath::outsideView(const Affine& m, const Bounds& local, double margin) const {
  if (local.empty()) return true;
  const double half = std::abs(margin) / 2;
  const Bounds b = transformBounds(m, {local.xMin - half, local.yMin - half, local.xMax + half, local.yMax + half});
  const Bounds v = visibleArea();
  return b.xMax < v.xMin - 1 || b.yMax < v.yMin - 1 || b.xMin > v.xMax + 1 || b.yMin > v.yMax + 1;
}

// Makes the texture on first use and finds it by the bitmap's id afterwards; null if SDL fails.
// The pointer leads into the cache, so it must not be kept past the sweep that drops the entry.
const DrawPath::Texture* DrawPath::textureFor(const std::shared_ptr<Bitmap>& bitmap) {
  auto it = textures_.find(bitmap->id());
  if (it != textures_.end()) return &it->second.texture;
  // ARGB8888 is what SDL's software blitters are fastest with, and what GPUs take.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(bitmap->surface(), SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return nullptr;
  // One pixel short of full alpha settles it. An opaque picture can be copied without blending.
  bool opaque = true;
  for (int y = 0; y < argb->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      if ((row[x] >> 24) != 0xff) {
        opaque = false;
        break;
      }
    }
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, argb);
  SDL_FreeSurface(argb);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  auto [entry, added] =
      textures_.emplace(bitmap->id(), CachedTexture{bitmap, {texture, bitmap->width(), bitmap->height(), opaque}});
  return &entry->second.texture;
}

std::size_t DrawPath::VariantHash::operator()(const VariantKey& k) const {
  // Multiplying between the fields makes their order count, so 20 by 30 and 30 by 20 normally hash
  // apart.
  std::size_t h = std::hash<std::uint64_t>()(k.bitmap);
  for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h, static_cast<int>(k.color), k.flip})
    h = h * 1000003u ^ std::hash<int>()(v);
  return h;
}

// Makes a copy of the source that is already scaled, tinted and flipped, which later frames can
// repeat as a plain copy. Null tells the caller to draw without it.
const DrawPath::Texture* DrawPath::variantFor(const Bitmap& bitmap, const SDL_Rect& source, int w, int h,
                                              SDL_Color color, int flip) {
  // Large pictures would cost more memory than they save time.
  if (static_cast<long>(w) * h > 1024L * 1024L) return nullptr;
  // Everything that shapes the pixels is in the key, so a new colour or size gets its own variant
  // and leaves this one alone.
  const VariantKey key{
      bitmap.id(),
      source.x,
      source.y,
      source.w,
      source.h,
      w,
      h,
      (std::uint32_t(color.r) << 24) | (std::uint32_t(color.g) << 16) | (std::uint32_t(color.b) << 8) | color.a,
      flip};
  auto it = variants_.find(key);
  if (it != variants_.end()) {
    it->second.lastFrame = frame_;
    return &it->second.texture;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  SDL_Surface* src = bitmap.surface();
  SDL_BlendMode previous = SDL_BLENDMODE_NONE;
  // With blending on, the blit would mix the picture into the empty surface; copying raw keeps its
  // colour and alpha. The bitmap's own mode is put back afterwards.
  SDL_GetSurfaceBlendMode(src, &previous);
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_Rect from = source;
  const int copied = (w == source.w && h == source.h) ? SDL_BlitSurface(src, &from, out, nullptr)
                                                      : SDL_BlitScaled(src, &from, out, nullptr);
  SDL_SetSurfaceBlendMode(src, previous);
  if (copied != 0) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  bool opaque = true;
  auto* base = static_cast<std::uint8_t*>(out->pixels);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * out->pitch);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      // Multiplies two values of 0..255 and divides by 255 with rounding: 200 by 128 gives (25600
      // + 127) / 255 = 100.
      const std::uint32_t a = ((p >> 24) * color.a + 127) / 255, r = (((p >> 16) & 0xff) * color.r + 127) / 255,
                          g = (((p >> 8) & 0xff) * color.g + 127) / 255, b = ((p & 0xff) * color.b + 127) / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
      // Judged after the tint, so a translucent tint makes an opaque picture blend.
      opaque = opaque && a == 255;
    }
    if (flip & SDL_FLIP_HORIZONTAL) std::reverse(row, row + w);
  }
  if (flip & SDL_FLIP_VERTICAL) {
    // Rows change places from the outside in; with an odd height the middle one stays.
    std::vector<std::uint8_t> swap(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h / 2; ++y) {
      std::uint8_t* top = base + static_cast<std::ptrdiff_t>(y) * out->pitch;
      std::uint8_t* bottom = base + static_cast<std::ptrdiff_t>(h - 1 - y) * out->pitch;
      std::copy(top, top + swap.size(), swap.begin());
      std::copy(bottom, bottom + swap.size(), top);
      std::copy(swap.begin(), swap.end(), bottom);
    }
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, out);
  SDL_FreeSurface(out);
  if (!texture) return nullptr;
  auto [entry, added] = variants_.emplace(key, Variant{{texture, w, h, opaque}, frame_});
  return &entry->second.texture;
}

// Keeps the scaled picture between frames. Its tint and flip fields are 0, because the colour
// comes in later, in resample::transformed(), so turning or recolouring a picture of the same size
// needs no new copy.
const resample::Prepared& DrawPath::preparedFor(const Bitmap& bitmap, const SDL_Rect& source, int w, int h) {
  const VariantKey key{bitmap.id(), source.x, source.y, source.w, source.h, w, h, 0, 0};
  auto it = prepared_.find(key);
  if (it == prepared_.end())
    it = prepared_.emplace(key, PreparedPicture{resample::prepare(bitmap, source, w, h)}).first;
  it->second.lastFrame = frame_;
  return it->second.picture;
}

void DrawPath::sweepTextures() {
  // Comes before the textures_ loop: once a shape lets go of its bitmap here, the bitmap's texture
  // can go in the same sweep.
  for (auto it = roundedShapes_.begin(); it != roundedShapes_.end();) {
    // Shapes may stay idle for longer than the other pictures: one last used in frame 10 goes in
    // frame 131.
    if (it->second.lastFrame + 120 < frame_)
      it = roundedShapes_.erase(it);
    else
      ++it;
  }
  for (auto it = triangulations_.begin(); it != triangulations_.end();) {
    if (it->second.polygon.expired())
      it = triangulations_.erase(it);
    else
      ++it;
  }
  for (auto it = prepared_.begin(); it != prepared_.end();) {
    // A picture used in frame 10 survives the sweep of frame 11 and goes in that of frame 12, so
    // one missed frame does not cost it.
    if (it->second.lastFrame + 1 < frame_)
      it = prepared_.erase(it);
    else
      ++it;
  }
  // Variants not drawn in the last frame go; their bitmap may be gone too.
  for (auto it = variants_.begin(); it != variants_.end();) {
    if (it->second.lastFrame + 1 < frame_) {
      // The entry holds a raw handle, so erasing it alone would leak the texture.
      SDL_DestroyTexture(it->second.texture.texture);
      it = variants_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Time does not count here: the texture stays as long as its bitmap lives, drawn or not.
    if (it->second.bitmap.expired()) {
      SDL_DestroyTexture(it->second.texture.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
