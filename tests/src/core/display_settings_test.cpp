/*
 * Takes named device profiles through applicationSettings and on into a Display, checking the
 * content size and the image suffix that follows from it. A second test moves one hand-made
 * profile across the 1.72 limit and then over to the Apple rules.
 */
#include "core/display_settings.hpp"

#include <gtest/gtest.h>

#include "engine/display/display.hpp"

namespace {

TEST(DisplaySettings, EachDeviceClassGetsItsContentSizeAndSuffix) {
  struct Case {
    const char* profile;
    double w, h;
    const char* suffix;
  };
  const Case cases[] = {
      {"iphone5", 320, 568, "@2x"},         {"iphone", 320, 480, "@2x"},       {"ipad", 766, 1022, "_iPad"},
      {"ipad-tall", 768, 1024, "_iPad@2x"}, {"android-long", 320, 568, "@2x"}, {"android-large", 320, 512, "@2x"},
  };
  engine::Files files("/nonexistent", "/nonexistent", "/nonexistent");
  for (const auto& c : cases) {
    const auto device = engine::findDeviceProfile(c.profile).value();
    ::testing::internal::CaptureStdout();
    // Only this call runs under the capture, so output from building the Display below does not
    // count.
    const auto s = vantrel::applicationSettings(device);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.profile << ": nothing printed";
    EXPECT_EQ(s.contentWidth, c.w) << c.profile;
    EXPECT_EQ(s.contentHeight, c.h) << c.profile;
    EXPECT_EQ(s.scale, "letterBox");
    EXPECT_EQ(s.fps, 60);
    engine::Display display(s, device, files);
    EXPECT_EQ(display.imageSuffix(), c.suffix) << c.profile;
  }
}

TEST(DisplaySettings, AnAndroidScreenOfExactly172IsTheLargeClass) {
  engine::DeviceProfile d{"x", "Pixel", "device", 1000, 1720};
  EXPECT_EQ(vantrel::applicationSettings(d).contentHeight, 512);
  // 1721 / 1000 is just above 1.72, so one more pixel switches the height from 512 to 568.
  d.pixelHeight = 1721;
  EXPECT_EQ(vantrel::applicationSettings(d).contentHeight, 568);
  d.model = "iPod touch";  // any "iP" model is an Apple phone
  // The width is still 1000, so the ratio is 0.96, well inside the short phone class.
  d.pixelHeight = 960;
  EXPECT_EQ(vantrel::applicationSettings(d).contentHeight, 480);
}

}  // namespace
