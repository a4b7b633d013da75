/*
 * Checks pictures, masks, sprites and text against real files and real text measuring. The fixture
 * writes small PNG files into a folder of its own, and each test builds a display for a chosen
 * device over them. The device's scale decides which file variant is loaded, while the size asked
 * for stays in content units. Pictures that cannot be loaded come back as null, which the tests
 * check before they use the result.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>

#include <SDL.h>

#include "engine/display/display.hpp"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// The colour is 0xRRGGBBAA, taken apart by shifts: 0x00ff00ff is opaque green. A failed assertion
// here leaves only this helper, and the test goes on.
void writePng(const fs::path& path, int w, int h, Uint32 rgba) {
  fs::create_directories(path.parent_path());
  auto b = Bitmap::blank(w, h);
  SDL_FillRect(b->surface(), nullptr,
               SDL_MapRGBA(b->surface()->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
  ASSERT_TRUE(b->savePng(path.string()));
}

struct DisplayFixture : ::testing::Test {
  // The process id keeps test processes that run side by side out of each other's files. It must
  // stand before files, which is built from it.
  fs::path root = fs::temp_directory_path() / ("vantrel-display-" + std::to_string(::getpid()));
  Files files{root / "res", root / "doc", root / "tmp"};
  void SetUp() override {
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(root);
    writePng(root / "res/assets/cover.png", 10, 10, 0xff0000ff);
    writePng(root / "res/assets/cover@2x.png", 20, 20, 0x00ff00ff);
    writePng(root / "res/assets/plain.png", 7, 5, 0x0000ffff);
    writePng(root / "tmp/download_1.png", 3, 3, 0xffffffff);
  }
  void TearDown() override { fs::remove_all(root); }
  Display make(const char* device, std::vector<std::pair<std::string, double>> suffixes) {
    DisplaySettings s;
    s.imageSuffix = std::move(suffixes);
    return Display(s, findDeviceProfile(device).value(), files);
  }
};

TEST_F(DisplayFixture, ImageRectPicksTheSuffixedFileAndFallsBackToThePlainOne) {
  Display display = make("iphone5", {{"@2x", 1.2}});
  auto cover = display.newImageRect(nullptr, "assets/cover.png", Folder::Resource, 40, 40);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->bitmap()->width(), 20);  // the @2x file
  EXPECT_EQ(cover->width(), 40);
  auto plain = display.newImageRect(nullptr, "assets/plain.png", Folder::Resource, 14, 10);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->bitmap()->width(), 7);
  EXPECT_EQ(display.stage().numChildren(), 2u);
}

TEST_F(DisplayFixture, LowResolutionDeviceKeepsThePlainFile) {
  DisplaySettings s;
  s.imageSuffix = {{"@2x", 1.2}};
  // A screen as large as the 320 x 568 content gives a scale of 1, below the threshold of 1.2.
  DeviceProfile lowRes{"low", "iPhone", "device", 320, 568};
  Display display(s, lowRes, files);
  auto cover = display.newImageRect(nullptr, "assets/cover.png", Folder::Resource, 10, 10);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->bitmap()->width(), 10);
}

TEST_F(DisplayFixture, MissingFilesAreReportedNotThrown) {
  Display display = make("iphone5", {{"@2x", 1.2}});
  EXPECT_EQ(display.newImageRect(nullptr, "assets/none.png", Folder::Resource, 1, 1), nullptr);
  // This picture exists, but the path climbs out of the temporary folder to reach it, so it is
  // refused like a missing one.
  EXPECT_EQ(display.newImage(nullptr, "../res/assets/cover.png", Folder::Temporary), nullptr);
  EXPECT_EQ(display.newMask("assets/none.png", Folder::Resource), nullptr);
  EXPECT_EQ(display.stage().numChildren(), 0u);
}

TEST_F(DisplayFixture, ScaledMaskCoversItsPictureScaledUp) {
  Display display = make("iphone5", {{"@2x", 1.2}});
  auto mask = display.newMask("assets/plain.png", Folder::Resource, 2);  // 7 pixels wide
  ASSERT_TRUE(mask);
  EXPECT_DOUBLE_EQ(mask->width(), 14);
  // Coverage is asked for from the mask's centre: 14 wide means -7 to 7, so 6.5 is inside and 7.5
  // outside.
  const double inside = mask->coverage(6.5, 0), outside = mask->coverage(7.5, 0);
  EXPECT_GT(inside, 0);
  EXPECT_DOUBLE_EQ(inside, mask->coverage(0, 0)) << "the edge pixel still reads the picture";
  EXPECT_DOUBLE_EQ(outside, 0);
}

TEST_F(DisplayFixture, NaturalSizeImagesAndSheets) {
  Display display = make("iphone5", {{"@2x", 1.2}});
  auto img = display.newImage(nullptr, "download_1.png", Folder::Temporary);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width(), 3);
  // Two frames side by side share the 7 pixels: 3 from x = 0 and 4 from x = 3. Frames count from
  // 0, so 1 is the second and 2 is past the end.
  auto sheet = display.newImageSheet("assets/plain.png", Folder::Resource, {{0, 0, 3, 5}, {3, 0, 4, 5}});
  ASSERT_TRUE(sheet);
  auto sprite = display.newSprite(nullptr, *sheet, 1);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->width(), 4);
  EXPECT_EQ(sprite->source().x, 3);
  EXPECT_EQ(display.newSprite(nullptr, *sheet, 2), nullptr);
}

TEST_F(DisplayFixture, ScreenBoundsIncludeTheLetterboxMargins) {
  DisplaySettings s;  // 320 x 568 content on a 4:3-ish screen: margins left and right
  Display display(s, findDeviceProfile("iphone").value(), files);
  const Bounds b = display.screenBounds();
  EXPECT_LT(b.xMin, 0);
  EXPECT_GT(b.xMax, 320);
  EXPECT_NEAR(b.yMin, 0, 1e-9);
  // Equal margins m put the edges at -m and 320 + m, which add up to 320.
  EXPECT_NEAR(b.xMin + b.xMax, 320, 1e-9);
}

TEST_F(DisplayFixture, TextIsMeasuredAndWraps) {
  Display display = make("iphone5", {});
  auto one = display.newText(nullptr, {"Hello", "", 20}, 0, 0);
  auto longer = display.newText(nullptr, {"Hello world", "", 20}, 0, 0);
  EXPECT_GT(one->width(), 20);
  EXPECT_GT(longer->width(), one->width());
  const double lineHeight = one->height();
  EXPECT_GT(lineHeight, 15);

  auto wrapped = display.newText(nullptr, {"one two three four five six", "", 20, 80}, 0, 0);
  // With a wrap width given, the text reports that width and not the width of its longest line.
  EXPECT_EQ(wrapped->width(), 80);
  EXPECT_GE(wrapped->height(), 3 * lineHeight - 1e-6);

  auto lines = display.newText(nullptr, {"a\nb\nc", "", 20}, 0, 0);
  EXPECT_NEAR(lines->height(), 3 * lineHeight, 1e-6);

  // A long word of multi-byte characters is cut between characters.
  auto word = display.newText(nullptr, {"ééééééééééééééééééééééé", "", 20, 50}, 0, 0);
  ASSERT_TRUE(word->raster(2));
  EXPECT_GT(word->height(), lineHeight * 2);

  // New text is measured again at once.
  one->setText("Hello again and again");
  EXPECT_GT(one->width(), longer->width());
  EXPECT_FALSE(display.newText(nullptr, {"", "", 20}, 0, 0)->raster(1));
}

TEST_F(DisplayFixture, TextRasterFollowsTheScale) {
  Display display = make("iphone5", {});
  auto t = display.newText(nullptr, {"Scale", "", 16}, 0, 0);
  auto at1 = t->raster(1);
  auto at2 = t->raster(2);
  ASSERT_TRUE(at1 && at2);
  // Each raster is rounded to whole pixels on its own, so twice the width is met only within 2
  // pixels.
  EXPECT_NEAR(at2->width(), 2 * at1->width(), 2);
  EXPECT_EQ(t->raster(2), at2);  // cached
}

}  // namespace

namespace {

TEST_F(DisplayFixture, TextRasterIsNeverNarrowerThanItsLines) {
  // At odd scales each line must still fit the bitmap: the last glyph is drawn, not cut.
  Display display = make("iphone5", {});
  auto t = display.newText(nullptr, {"Your name", "", 15}, 0, 0);
  for (double scale : {1.0, 1.25, 1.5, 1.7, 2.0, 2.3, 3.0}) {
    auto bitmap = t->raster(scale);
    ASSERT_TRUE(bitmap);
    // Rounded up, since rounding down would cut off part of the last pixel column.
    EXPECT_EQ(bitmap->width(), static_cast<int>(std::ceil(t->width() * scale))) << scale;
    // Some ink in the last tenth of the bitmap: the final "e" is there.
    bool ink = false;
    // For a bitmap 100 pixels wide this looks at columns 90 to 99, and both loops stop at the
    // first ink found.
    for (int x = bitmap->width() * 9 / 10; x < bitmap->width() && !ink; ++x) {
      for (int y = 0; y < bitmap->height() && !ink; ++y) ink = (bitmap->pixel(x, y) & 0xff) > 64;
    }
    EXPECT_TRUE(ink) << scale;
  }
}

}  // namespace
