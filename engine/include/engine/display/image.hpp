#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"

namespace engine {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// An image file cut into frames, each drawn as an image of its own.
class ImageSheet {
 public:
  ImageSheet(std::shared_ptr<Bitmap> bitmap, std::vector<PixelRect> frames, double pixelsPerUnit)
      : bitmap_(std::move(bitmap)), frames_(std::move(frames)), pixelsPerUnit_(pixelsPerUnit) {}
  const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }
  const std::vector<PixelRect>& frames() const { return frames_; }
  // Pixels of the bitmap for one content unit (2 for a "@2x" sheet).
  double pixelsPerUnit() const { return pixelsPerUnit_; }

 private:
  std::shared_ptr<Bitmap> bitmap_;
  std::vector<PixelRect> frames_;
  double pixelsPerUnit_;
};

// A bitmap, or a rectangle of one, drawn at width x height; the fill colour tints it.
class Image : public DisplayObject {
 public:
  static std::shared_ptr<Image> create(std::shared_ptr<Bitmap> bitmap, PixelRect source, double width, double height);
  const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }
  const PixelRect& source() const { return source_; }

 private:
  Image(std::shared_ptr<Bitmap> bitmap, PixelRect source, double width, double height);
  std::shared_ptr<Bitmap> bitmap_;
  PixelRect source_;
};

// The picture of a mask: its luminance decides what shows.
class Mask {
 public:
  // scale: units per pixel of the picture (a picture standing in for a larger variant).
  explicit Mask(std::shared_ptr<Bitmap> bitmap, double scale = 1) : bitmap_(std::move(bitmap)), scale_(scale) {}
  const std::shared_ptr<Bitmap>& bitmap() const { return bitmap_; }
  double scale() const { return scale_; }
  double width() const;
  double height() const;
  // 0..1 at a point of the mask's own frame (centred on the mask); 0 outside.
  double coverage(double x, double y) const;

 private:
  std::shared_ptr<Bitmap> bitmap_;
  double scale_ = 1;
};

}  // namespace engine
