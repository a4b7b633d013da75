#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/display/device.hpp"
#include "engine/display/display_object.hpp"
#include "resample.hpp"

namespace engine {

class Image;
class Text;
class Rect;
class Circle;
class Polygon;
class Line;

// The one way the display tree becomes pixels, over SDL_RenderGeometry. Both
// the window and the software renderer draw through it so their pixels agree.
// Masks go through a render target read back and weighted on the CPU, the
// same in every renderer (custom blend modes are not there in software).
class DrawPath {
 public:
  explicit DrawPath(SDL_Renderer* renderer);
  ~DrawPath();
  DrawPath(const DrawPath&) = delete;
  DrawPath& operator=(const DrawPath&) = delete;

  // Clears the default target to black and draws the tree letterboxed.
  void frame(const DisplayObject& root, const Viewport& viewport);
  // The object and its subtree alone, on transparency, cropped to its content
  // bounds at `scale` output pixels per content unit.
  std::shared_ptr<Bitmap> capture(const DisplayObject& object, double scale);
  // What the default target holds now, as straight RGBA.
  std::shared_ptr<Bitmap> readOutput(int width, int height);

 private:
  struct TargetState {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::optional<SDL_Rect> clip;
  };
  struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool opaque = false;  // every pixel has alpha 255
  };
  struct CachedTexture {
    std::weak_ptr<Bitmap> bitmap;
    Texture texture;
  };

  void drawObject(const DisplayObject& object, const Affine& parent, double alpha);
  void drawContent(const DisplayObject& object, const Affine& m, double alpha);
  void drawMasked(const DisplayObject& object, const Affine& m, double alpha);
  void drawGroup(const Group& group, const Affine& m, double alpha);
  void drawImage(const Image& image, const Affine& m, double alpha);
  void drawText(const Text& text, const Affine& m, double alpha);
  void drawRect(const Rect& rect, const Affine& m, double alpha);
  void drawCircle(const Circle& circle, const Affine& m, double alpha);
  void drawPolygon(const Polygon& polygon, const Affine& m, double alpha);
  void drawLine(const Line& line, const Affine& m, double alpha);
  // Concave outlines take their triangles from `triangles`, else ear clipping.
  void fillAndStroke(const DisplayObject& object, const Affine& m, double alpha, const std::vector<Point>& outline,
                     bool convex, const std::vector<int>* triangles = nullptr);

  // Quads that stay axis-aligned go to SDL's rectangle fill and blit, which
  // are many times faster in software; the rest is geometry.
  void drawTexture(const Texture& texture, const Bitmap* bitmap, const Affine& m, const Bounds& local,
                   const SDL_Rect& source, SDL_Color color);
  void fillRect(const Affine& m, const Bounds& local, SDL_Color color);
  // Turned or sheared pictures on the software renderer, filtered; false: too large.
  bool filteredCopy(const Bitmap& bitmap, const Affine& m, const Bounds& local, const SDL_Rect& source,
                    SDL_Color color);

  // Geometry of the current primitive, sent by flush().
  void use(SDL_Texture* texture, SDL_BlendMode blend);
  void flush();
  void addTriangles(const Affine& m, const std::vector<Point>& points, const std::vector<int>& indices,
                    SDL_Color color);
  void addQuads(const Affine& m, const std::vector<Point>& quads, SDL_Color color);

  // Render targets and clipping, all in the current target's pixels.
  void switchTarget(const TargetState& state);
  void applyClip();
  Bounds visibleArea() const;
  bool outsideView(const Affine& m, const Bounds& local, double margin) const;

  const Texture* textureFor(const std::shared_ptr<Bitmap>& bitmap);
  // SDL's software blitter is several times slower when it scales or
  // modulates, so the software renderer keeps pictures already scaled and
  // tinted to the size and colour they are drawn at.
  struct VariantKey {
    std::uint64_t bitmap;
    int sx, sy, sw, sh, w, h;
    std::uint32_t color;
    int flip;
    bool operator==(const VariantKey&) const = default;
  };
  struct VariantHash {
    std::size_t operator()(const VariantKey& k) const;
  };
  struct Variant {
    Texture texture;
    std::uint64_t lastFrame = 0;
  };
  const Texture* variantFor(const Bitmap& bitmap, const SDL_Rect& source, int w, int h, SDL_Color color, int flip);
  // Pictures turned on the software renderer, premultiplied at the size they are drawn at.
  struct PreparedPicture {
    resample::Prepared picture;
    std::uint64_t lastFrame = 0;
  };
  std::unordered_map<VariantKey, PreparedPicture, VariantHash> prepared_;
  const resample::Prepared& preparedFor(const Bitmap& bitmap, const SDL_Rect& source, int w, int h);
  void sweepTextures();

  SDL_Renderer* renderer_;
  TargetState target_;
  SDL_Texture* batchTexture_ = nullptr;
  SDL_BlendMode batchBlend_ = SDL_BLENDMODE_BLEND;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::unordered_map<std::uint64_t, CachedTexture> textures_;
  std::unordered_map<VariantKey, Variant, VariantHash> variants_;
  // Ear clipping is quadratic (an arc has hundreds of points); a polygon's
  // vertices never change, so its triangles are kept while it lives.
  struct Triangulation {
    std::weak_ptr<const DisplayObject> polygon;
    bool convex = false;
    std::vector<int> indices;
  };
  std::unordered_map<const Polygon*, Triangulation> triangulations_;
  // Rounded rectangles are drawn as a coverage picture (smooth corners, no
  // seams between triangles); shared by every rectangle of the same pixel shape.
  struct RoundedShape {
    std::shared_ptr<Bitmap> bitmap;
    std::uint64_t lastFrame = 0;
  };
  std::map<std::tuple<int, int, int>, RoundedShape> roundedShapes_;
  std::shared_ptr<Bitmap> roundedShape(int width, int height, double radius);
  bool software_ = false;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
