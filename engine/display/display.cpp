/*
 * Creates display objects, places them on the stage or in a given group, and loads their pictures
 * through a cache keyed by file path. The content scale, derived from the settings and the
 * device's pixel size, selects the image suffix in the constructor. A picture name is resolved to
 * a path and then to a shared bitmap; newImageRect first tries the suffixed variant. When a
 * picture cannot be loaded the factory returns null and the tree is left unchanged.
 */
#include "engine/display/display.hpp"

#include <SDL_image.h>

namespace engine {

Display::Display(DisplaySettings settings, DeviceProfile device, const Files& files)
    : settings_(std::move(settings)), device_(std::move(device)), files_(files), stage_(Group::createStage()) {
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  // This reads settings_ and device_ through contentScale, so both must be in place first.
  suffix_ = chooseImageSuffix(settings_, contentScale());
}

// Removing the stage marks the objects below it as removed and clears their parent links, so a
// handle kept elsewhere no longer leads into the tree.
Display::~Display() {
  // Objects may outlive the display through handles; they must not reach it.
  stage_->removeSelf();
}

double Display::contentScale() const { return letterbox(settings_, device_.pixelWidth, device_.pixelHeight).scale; }

// Gives the whole output in content units, so the bars around the content lie outside its own
// range. With content 480 high, scale 2 and offsetY 88, y runs from -44 to 524.
Bounds Display::screenBounds() const {
  const Viewport v = letterbox(settings_, device_.pixelWidth, device_.pixelHeight);
  return {-v.offsetX / v.scale, -v.offsetY / v.scale, settings_.contentWidth + v.offsetX / v.scale,
          settings_.contentHeight + v.offsetY / v.scale};
}

std::shared_ptr<Bitmap> Display::loadBitmap(const std::string& name, Folder folder) {
  const auto path = files_.pathFor(name, folder);
  if (!path) return nullptr;
  const std::string key = path->string();
  // Images made from the same file share one bitmap.
  if (auto it = bitmaps_.find(key); it != bitmaps_.end()) return it->second;
  auto bitmap = Bitmap::adopt(IMG_Load(key.c_str()));
  // A failed load is not cached, so a later call tries the file again.
  if (bitmap) bitmaps_[key] = bitmap;
  return bitmap;
}

// Existing images keep their bitmap through their own shared pointer; only the next load reads the
// file again. The name is used as given, so a suffixed variant has to be named with its suffix.
void Display::forgetBitmap(const std::string& name, Folder folder) {
  if (const auto path = files_.pathFor(name, folder)) bitmaps_.erase(path->string());
}

std::optional<std::string> Display::resolveSuffixed(const std::string& name, Folder folder) const {
  if (!suffix_.empty()) {
    const std::string variant = withSuffix(name, suffix_);
    if (files_.exists(variant, folder)) return variant;
  }
  if (files_.exists(name, folder)) return name;
  return std::nullopt;
}

// A null parent means the stage. The object is appended, which is also where toFront moves one.
void Display::place(Group* parent, const std::shared_ptr<DisplayObject>& object) {
  (parent ? *parent : *stage_).insert(object);
}

std::shared_ptr<Group> Display::newGroup(Group* parent) {
  auto group = Group::create();
  place(parent, group);
  return group;
}

std::shared_ptr<Image> Display::newImageRect(Group* parent, const std::string& name, Folder folder, double width,
                                             double height) {
  const auto actual = resolveSuffixed(name, folder);
  if (!actual) return nullptr;
  auto bitmap = loadBitmap(*actual, folder);
  if (!bitmap) return nullptr;
  // The source covers the whole bitmap while the size comes from the caller, so a variant with
  // more pixels adds detail without growing the image.
  auto image = Image::create(bitmap, {0, 0, bitmap->width(), bitmap->height()}, width, height);
  place(parent, image);
  return image;
}

std::shared_ptr<Image> Display::newImage(Group* parent, const std::string& name, Folder folder) {
  auto bitmap = loadBitmap(name, folder);
  if (!bitmap) return nullptr;
  // Here one bitmap pixel becomes one content unit, and the name is used without looking for a
  // suffixed variant.
  auto image = Image::create(bitmap, {0, 0, bitmap->width(), bitmap->height()}, bitmap->width(), bitmap->height());
  place(parent, image);
  return image;
}

std::shared_ptr<ImageSheet> Display::newImageSheet(const std::string& name, Folder folder,
                                                   std::vector<PixelRect> frames) {
  auto bitmap = loadBitmap(name, folder);
  if (!bitmap) return nullptr;
  // At 1.0 pixels per unit, sprites from this sheet default to their frame's size in pixels.
  return std::make_shared<ImageSheet>(bitmap, std::move(frames), 1.0);
}

std::shared_ptr<Image> Display::newSprite(Group* parent, const ImageSheet& sheet, std::size_t frame, double width,
                                          double height) {
  if (frame >= sheet.frames().size()) return nullptr;
  const PixelRect& r = sheet.frames()[frame];
  // A negative width or height asks for the frame's natural size: 64 pixels at 2 pixels per unit
  // gives 32. Zero is taken literally.
  const double w = width >= 0 ? width : r.w / sheet.pixelsPerUnit();
  const double h = height >= 0 ? height : r.h / sheet.pixelsPerUnit();
  auto image = Image::create(sheet.bitmap(), r, w, h);
  place(parent, image);
  return image;
}

std::shared_ptr<Rect> Display::newRect(Group* parent, double x, double y, double width, double height) {
  auto rect = Rect::create(width, height);
  rect->x = x;
  rect->y = y;
  place(parent, rect);
  return rect;
}

std::shared_ptr<Rect> Display::newRoundedRect(Group* parent, double x, double y, double width, double height,
                                              double cornerRadius) {
  auto rect = Rect::create(width, height, cornerRadius);
  rect->x = x;
  rect->y = y;
  place(parent, rect);
  return rect;
}

std::shared_ptr<Circle> Display::newCircle(Group* parent, double x, double y, double radius) {
  auto circle = Circle::create(radius);
  circle->x = x;
  circle->y = y;
  place(parent, circle);
  return circle;
}

std::shared_ptr<Polygon> Display::newPolygon(Group* parent, double x, double y, const std::vector<Point>& vertices) {
  auto polygon = Polygon::create(vertices);
  polygon->x = x;
  polygon->y = y;
  place(parent, polygon);
  return polygon;
}

// No position is passed because Line takes its x and y from the first point.
std::shared_ptr<Line> Display::newLine(Group* parent, const std::vector<Point>& points) {
  auto line = Line::create(points);
  place(parent, line);
  return line;
}

std::shared_ptr<Text> Display::newText(Group* parent, const TextOptions& options, double x, double y) {
  auto text = Text::create(fonts_, options);
  text->x = x;
  text->y = y;
  place(parent, text);
  return text;
}

// A mask is not placed in the tree; it is attached to an object with setMask.
std::shared_ptr<Mask> Display::newMask(const std::string& name, Folder folder, double scale) {
  auto bitmap = loadBitmap(name, folder);
  if (!bitmap) return nullptr;
  return std::make_shared<Mask>(bitmap, scale);
}

}  // namespace engine
