/*
 * Builds images from a region of a bitmap with a separate drawn size, and computes how much a mask
 * lets through at a given point.
 */
#include "engine/display/image.hpp"

#include <cmath>

namespace engine {

Image::Image(std::shared_ptr<Bitmap> bitmap, PixelRect source, double width, double height)
    : DisplayObject(ObjectKind::Image), bitmap_(std::move(bitmap)), source_(source) {
  width_ = width;
  height_ = height;
}

std::shared_ptr<Image> Image::create(std::shared_ptr<Bitmap> bitmap, PixelRect source, double width, double height) {
  if (!bitmap) return nullptr;
  return std::shared_ptr<Image>(new Image(std::move(bitmap), source, width, height));
}

double Mask::width() const { return bitmap_ ? bitmap_->width() * scale_ : 0; }
double Mask::height() const { return bitmap_ ? bitmap_->height() * scale_ : 0; }

double Mask::coverage(double x, double y) const {
  // Written as a negation so that a NaN scale also gives no coverage.
  if (!bitmap_ || !(scale_ > 0)) return 0;
  // Coordinates are measured from the mask's centre: for a bitmap 100 pixels wide at scale 0.5, x
  // 10 reads column 10 / 0.5 + 50 = 70.
  const double px = x / scale_ + bitmap_->width() / 2.0, py = y / scale_ + bitmap_->height() / 2.0;
  if (px < 0 || py < 0 || px >= bitmap_->width() || py >= bitmap_->height()) return 0;
  const std::uint32_t rgba = bitmap_->pixel(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
  const double r = (rgba >> 24) & 0xff, g = (rgba >> 16) & 0xff, b = (rgba >> 8) & 0xff, a = rgba & 0xff;
  // Luminance of the mask picture; transparent parts of it hide.
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0 * (a / 255.0);
}

}  // namespace engine
