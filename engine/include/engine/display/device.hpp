#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The phone or tablet a desktop run stands in for.
struct DeviceProfile {
  std::string name;                    // "iphone5", ...
  std::string model;                   // the model text the game reads ("iPhone", "iPad", ...)
  std::string environment = "device";  // or "simulator"
  int pixelWidth = 640;
  int pixelHeight = 1136;
  int windowWidth = 400;  // desktop window size for this profile
  int windowHeight = 710;
};

// The profiles selectable with --device; the first is the default.
const std::vector<DeviceProfile>& deviceProfiles();
std::optional<DeviceProfile> findDeviceProfile(const std::string& name);

// What the game asks of the screen before it starts.
struct DisplaySettings {
  double contentWidth = 320;
  double contentHeight = 568;
  std::string scale = "letterBox";
  std::string xAlign = "center";
  std::string yAlign = "center";
  int fps = 60;
  // suffix -> minimum content scale
  std::vector<std::pair<std::string, double>> imageSuffix;
};

// Where the content area lands in an output of some pixel size.
struct Viewport {
  double scale = 1;    // output pixels per content unit
  double offsetX = 0;  // output pixels left of content x = 0
  double offsetY = 0;
  int outputWidth = 0;
  int outputHeight = 0;
};

// Letterbox: the whole content area fits, centred; the margins stay drawable.
Viewport letterbox(const DisplaySettings& settings, int outputWidth, int outputHeight);

// The suffix with the highest threshold not above the scale ("" when none).
std::string chooseImageSuffix(const DisplaySettings& settings, double contentScale);

// "a/b.png" + "@2x" -> "a/b@2x.png".
std::string withSuffix(const std::string& name, const std::string& suffix);

}  // namespace engine
