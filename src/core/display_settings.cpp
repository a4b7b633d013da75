/*
 * Picks the content size and image suffixes from the model text and the pixel size. The first
 * matching test returns, and make() adds the scaling, centring and frame rate common to all
 * devices.
 */
#include "core/display_settings.hpp"

#include <string>

namespace vantrel {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

engine::DisplaySettings make(double w, double h, std::vector<std::pair<std::string, double>> suffixes) {
  engine::DisplaySettings s;
  s.contentWidth = w;
  s.contentHeight = h;
  s.scale = "letterBox";
  s.xAlign = "center";
  s.yAlign = "center";
  s.fps = 60;
  s.imageSuffix = std::move(suffixes);
  return s;
}

}  // namespace

engine::DisplaySettings applicationSettings(const engine::DeviceProfile& device) {
  const std::string& model = device.model;
  if (startsWith(model, "iPad")) {
    if (device.pixelHeight == 1024) return make(766, 1022, {{"@2x", 0}, {"_iPad", 0.9}});
    return make(768, 1024, {{"@2x", 0}, {"_iPad@2x", 1.75}});
  }
  // "iPad" also begins with "iP", so the iPad test has to come first.
  if (startsWith(model, "iP")) {
    if (device.pixelHeight > 960) return make(320, 568, {{"@2x", 1.2}});
    return make(320, 480, {{"@2x", 1.2}});
  }
  // 1080 x 1920 gives 1.78 and the 568 layout, 800 x 1280 gives 1.6 and the 512 one. An unknown
  // width counts as ratio 0.
  const double ratio = device.pixelWidth > 0 ? static_cast<double>(device.pixelHeight) / device.pixelWidth : 0;
  if (ratio > 1.72) return make(320, 568, {{"@2x", 1.2}});
  return make(320, 512, {{"@2x", 1.2}});
}

}  // namespace vantrel
