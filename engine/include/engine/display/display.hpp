#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/device.hpp"
#include "engine/display/fonts.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/io/files.hpp"

namespace engine {

// The screen as the game sees it: the stage, content size, image loading with
// suffix selection, and the factories of display objects. Factories insert
// the new object into `parent` (the stage when null).
class Display {
 public:
  Display(DisplaySettings settings, DeviceProfile device, const Files& files);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Group& stage() { return *stage_; }
  const std::shared_ptr<Group>& stagePtr() const { return stage_; }
  const DisplaySettings& settings() const { return settings_; }
  const DeviceProfile& device() const { return device_; }
  FontRegistry& fonts() { return fonts_; }
  const Files& files() const { return files_; }

  double contentWidth() const { return settings_.contentWidth; }
  double contentHeight() const { return settings_.contentHeight; }
  double contentCenterX() const { return settings_.contentWidth / 2; }
  double contentCenterY() const { return settings_.contentHeight / 2; }
  // Device pixels per content unit.
  double contentScale() const;
  const std::string& imageSuffix() const { return suffix_; }
  // The visible area around the content (letterbox margins included) on the device.
  Bounds screenBounds() const;

  // Pixels of a file, loaded once and shared; nothing when it cannot be read.
  std::shared_ptr<Bitmap> loadBitmap(const std::string& name, Folder folder);
  // The suffixed variant when it exists, else the plain file; the name actually loaded.
  std::optional<std::string> resolveSuffixed(const std::string& name, Folder folder) const;
  // Forget cached pixels of a file (it was rewritten).
  void forgetBitmap(const std::string& name, Folder folder);

  std::shared_ptr<Group> newGroup(Group* parent = nullptr);
  // Drawn at width x height with suffix selection; null when the file is missing.
  std::shared_ptr<Image> newImageRect(Group* parent, const std::string& name, Folder folder, double width,
                                      double height);
  // Natural size, no suffix selection; null when the file is missing.
  std::shared_ptr<Image> newImage(Group* parent, const std::string& name, Folder folder);
  std::shared_ptr<ImageSheet> newImageSheet(const std::string& name, Folder folder, std::vector<PixelRect> frames);
  std::shared_ptr<Image> newSprite(Group* parent, const ImageSheet& sheet, std::size_t frame, double width = -1,
                                   double height = -1);
  std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double width, double height);
  std::shared_ptr<Rect> newRoundedRect(Group* parent, double x, double y, double width, double height,
                                       double cornerRadius);
  std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius);
  // Vertices in any frame; the polygon's anchor point lands on (x, y).
  std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y, const std::vector<Point>& vertices);
  // Points in parent coordinates.
  std::shared_ptr<Line> newLine(Group* parent, const std::vector<Point>& points);
  std::shared_ptr<Text> newText(Group* parent, const TextOptions& options, double x, double y);
  // A mask picture (no suffix selection), `scale` units to its pixel; null when missing.
  std::shared_ptr<Mask> newMask(const std::string& name, Folder folder, double scale = 1);

 private:
  void place(Group* parent, const std::shared_ptr<DisplayObject>& object);

  DisplaySettings settings_;
  DeviceProfile device_;
  const Files& files_;
  FontRegistry fonts_;
  std::shared_ptr<Group> stage_;
  std::string suffix_;
  std::map<std::string, std::shared_ptr<Bitmap>> bitmaps_;
};

}  // namespace engine
