/*
 * Holds the table of device profiles and the arithmetic that fits content onto an output. One
 * uniform scale with centring offsets comes from letterbox; that scale then selects an image
 * suffix, which withSuffix splices into file names.
 */
#include "engine/display/device.hpp"

#include <algorithm>

namespace engine {

const std::vector<DeviceProfile>& deviceProfiles() {
  // Window sizes keep each device's shape at a size that fits a desktop screen.
  static const std::vector<DeviceProfile> profiles = {
      {"iphone5", "iPhone", "device", 640, 1136, 400, 710},
      {"iphone", "iPhone", "device", 640, 960, 420, 630},
      {"ipad", "iPad", "device", 768, 1024, 600, 800},
      {"ipad-tall", "iPad", "device", 1536, 2048, 600, 800},
      {"android-long", "Nexus 5", "device", 1080, 1920, 405, 720},
      {"android-large", "GT-P5110", "device", 800, 1280, 450, 720},
  };
  return profiles;
}

std::optional<DeviceProfile> findDeviceProfile(const std::string& name) {
  for (const auto& p : deviceProfiles()) {
    if (p.name == name) return p;
  }
  return std::nullopt;
}

Viewport letterbox(const DisplaySettings& settings, int outputWidth, int outputHeight) {
  Viewport v;
  v.outputWidth = outputWidth;
  v.outputHeight = outputHeight;
  if (settings.contentWidth <= 0 || settings.contentHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return v;
  // The smaller ratio wins so that all the content fits. Content of 320 by 480 on an output of 640
  // by 1136 gets scale 2, offsetX 0 and offsetY (1136 - 960) / 2 = 88.
  v.scale = std::min(outputWidth / settings.contentWidth, outputHeight / settings.contentHeight);
  v.offsetX = (outputWidth - settings.contentWidth * v.scale) / 2;
  v.offsetY = (outputHeight - settings.contentHeight * v.scale) / 2;
  return v;
}

std::string chooseImageSuffix(const DisplaySettings& settings, double contentScale) {
  std::string best;
  double bestThreshold = -1;
  // Picks the highest threshold that does not exceed the scale: with thresholds 1.5 and 3, a scale
  // of 2 selects the first. If none qualifies, the suffix stays empty.
  for (const auto& [suffix, threshold] : settings.imageSuffix) {
    if (threshold <= contentScale && threshold > bestThreshold) {
      best = suffix;
      bestThreshold = threshold;
    }
  }
  return best;
}

std::string withSuffix(const std::string& name, const std::string& suffix) {
  if (suffix.empty()) return name;
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  // A dot inside a folder name is not an extension, so "v1.2/icon" gets the suffix at its end,
  // while "a/b.png" gets it before ".png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace engine
