#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/avatar_model.hpp"
#include "core/value.hpp"
#include "engine/display/device.hpp"
#include "engine/display/image.hpp"

namespace engine {
class Display;
class Files;
}  // namespace engine

namespace vantrel {

class Log;

// Where the layer pictures and the per-device frame files live.
namespace avatarFiles {
inline constexpr const char* kFramesFolder = "scripts/avatar/frames/";
inline constexpr const char* kElementsFolder = "scripts/avatar/avatar/avatar_elements/";
inline constexpr const char* kBackgroundPath = "scripts/avatar/avatar/ui/avatar_background@2x.png";
// The scene and element of the editor whose scale is a picture's default one.
inline constexpr const char* kEditorScene = "scripts.avatar.mp_choose_avatar";
inline constexpr const char* kEditorElement = "ui";

// "conf_<device class>.json".
std::string frameFileName(const engine::DeviceProfile& device);
// The device's frame file under the frames folder; an empty object when it is
// missing or not a JSON object.
Value loadFrames(const engine::Files& files, const engine::DeviceProfile& device, Log& log);
// The editor's "ui" scale of a frame file; 1 when it gives none.
double editorScale(const Value& frames);
}  // namespace avatarFiles

// One layer of an avatar picture, bottom to top.
struct AvatarLayer {
  std::string name;                 // the picture stem, or "background"
  std::string path;                 // resource path of the picture
  std::optional<AvatarColor> tint;  // none: drawn in its own colours
  bool aboveLast = false;           // drawn in one group with the layer before it (a mouth's fill)
};

// Stacks and tints one layer picture per category of an avatar code.
class AvatarView {
 public:
  // The width of a picture at scale 1.
  static constexpr double kWidth = 380;

  // Draws on the display; defaultScale: the frame file's editor scale.
  explicit AvatarView(engine::Display& display, Log& log, double defaultScale = 1)
      : display_(display), log_(log), defaultScale_(defaultScale) {}

  AvatarModel avatar_model;
  // The background of the last picture built.
  engine::Handle<engine::Image> avatar_bg;

  double defaultScale() const { return defaultScale_; }

  // The layers a valid code draws; empty for an invalid one.
  std::vector<AvatarLayer> layersOf(std::string_view code) const;
  // A new group on the stage holding the layers, each scaled by scale and centred on
  // the group's origin; null for an invalid code. A missing picture leaves its layer out.
  std::shared_ptr<engine::Group> getAvatarFromCode(std::string_view code, std::optional<double> scale = std::nullopt);

  // The stem of an item's layer picture: its name without "preview_" and the
  // "_composed" and "_notcolored" marks ("preview_mouth_8_composed" -> "mouth_8").
  static std::string stemOf(std::string_view item);

 private:
  engine::Display& display_;
  Log& log_;
  double defaultScale_;
};

}  // namespace vantrel
