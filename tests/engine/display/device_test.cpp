/*
 * Checks how a screen's size leads to a scale, centring offsets and an image file suffix. Settings
 * give the content size and the suffix thresholds, and the tables pair each input with the
 * expected result.
 */
#include "engine/display/device.hpp"

#include <gtest/gtest.h>

namespace {

using namespace engine;

DisplaySettings settings(double w, double h, std::vector<std::pair<std::string, double>> suffixes) {
  DisplaySettings s;
  s.contentWidth = w;
  s.contentHeight = h;
  s.imageSuffix = std::move(suffixes);
  return s;
}

// A threshold counts when the scale equals it: 1.75 already gives "_iPad@2x", while 1.0 stays with
// "@2x". Below the lowest threshold, as 1.0 under 1.2, there is no suffix.
TEST(Device, SuffixIsTheHighestThresholdNotAboveTheScale) {
  const auto ipad = settings(768, 1024, {{"@2x", 0}, {"_iPad@2x", 1.75}});
  const auto ipadSmall = settings(766, 1022, {{"@2x", 0}, {"_iPad", 0.9}});
  const auto phone = settings(320, 568, {{"@2x", 1.2}});
  struct Case {
    const DisplaySettings& s;
    double scale;
    const char* suffix;
  };
  const Case cases[] = {
      {phone, 1.0, ""},         {phone, 1.2, "@2x"},     {phone, 2.0, "@2x"},     {ipad, 1.0, "@2x"},
      {ipad, 1.75, "_iPad@2x"}, {ipad, 2.0, "_iPad@2x"}, {ipadSmall, 0.5, "@2x"}, {ipadSmall, 1.0026, "_iPad"},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseImageSuffix(c.s, c.scale), c.suffix) << c.scale;
}

// Only a dot in the last path part starts an extension; the one in the folder "a.b" does not.
TEST(Device, SuffixGoesBeforeTheExtension) {
  EXPECT_EQ(withSuffix("assets/a/b.png", "@2x"), "assets/a/b@2x.png");
  EXPECT_EQ(withSuffix("assets/a.b/c", "_iPad"), "assets/a.b/c_iPad");
  EXPECT_EQ(withSuffix("x.png", ""), "x.png");
}

// The smaller ratio wins, so all content fits. For 640 x 960 that is 960 / 568 = 1.69 rather than
// 640 / 320 = 2; the content is then 540.8 wide and starts 49.6 from the left.
TEST(Device, LetterboxFitsAndCentres) {
  const auto s = settings(320, 568, {});
  struct Case {
    int w, h;
    double scale, offX, offY;
  };
  const Case cases[] = {
      {640, 1136, 2, 0, 0},
      {640, 960, 960.0 / 568, (640 - 320 * (960.0 / 568)) / 2, 0},
      {1080, 1920, 3.375, 0, (1920 - 568 * 3.375) / 2},
      {1000, 568, 1, 340, 0},
  };
  for (const auto& c : cases) {
    const Viewport v = letterbox(s, c.w, c.h);
    EXPECT_NEAR(v.scale, c.scale, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(v.offsetX, c.offX, 1e-9);
    EXPECT_NEAR(v.offsetY, c.offY, 1e-9);
  }
}

TEST(Device, ProfilesAreFoundByName) {
  for (const char* name : {"iphone", "iphone5", "ipad", "ipad-tall", "android-long", "android-large"}) {
    EXPECT_TRUE(findDeviceProfile(name).has_value()) << name;
  }
  EXPECT_FALSE(findDeviceProfile("nokia").has_value());
  EXPECT_EQ(deviceProfiles().front().name, "iphone5");
}

}  // namespace
