#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/display/bitmap.hpp"
#include "ui/scene_filler.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = fs::path(VANTREL_SOURCE_DIR) / "res";
const std::vector<std::string> kDevices = {"iphone5", "iphone", "ipad", "ipad-tall", "android-long", "android-large"};

std::vector<std::string> layoutScreens() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kResources / "data" / "screens")) {
    if (entry.is_directory() && fs::exists(entry.path() / "iphone5.json")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Value demoData() {
  return {{"title", "Vantrel"},   {"subtitle", "A music quiz for two players, six rounds of five questions"},
          {"score", 1200},        {"score_from", 0},
          {"name", "Ann"},        {"rich_key", "demo_ok"},
          {"state", 1},           {"card_label", "Track"},
          {"badge", "3"},         {"progress", 0.4},
          {"progress_angle", 120}, {"avatar", "placeholder"},
          {"objectId", "demo"}};
}

class Layouts : public UiFixture, public ::testing::WithParamInterface<std::string> {};

// Every layout file builds on every device class without a warning, so a
// broken layout fails here rather than on a player's screen.
TEST_P(Layouts, EveryScreenBuildsCleanly) {
  const std::string device = GetParam();
  const auto screensToBuild = layoutScreens();
  ASSERT_FALSE(screensToBuild.empty());
  for (const auto& name : screensToBuild) {
    start(device, kResources);
    config()["debug"] = false;  // only warnings and errors are printed
    Value* frames = screens().getFrameGroup(name);
    ASSERT_TRUE(frames) << name;
    auto group = harness().display().newGroup();
    SceneFiller filler(frames, group.get());
    filler.createElements(demoData());
    filler.refresh(demoData());
    filler.refreshHeights();
    harness().advance(100);
    filler.destroy();
    EXPECT_TRUE(lines.empty()) << name << " on " << device << ": " << (lines.empty() ? "" : lines.front());
  }
}

INSTANTIATE_TEST_SUITE_P(AllDevices, Layouts, ::testing::ValuesIn(kDevices), [](const auto& info) {
  std::string n = info.param;
  for (auto& c : n) c = c == '-' ? '_' : c;
  return n;
});

TEST(DemoLayout, HasEveryElementTypeAndEnoughFrames) {
  const auto text = engine::readFile(kResources / "data/screens/demo/iphone5.json");
  ASSERT_TRUE(text);
  const Value file = Value::parse(*text);
  std::set<std::string> types;
  for (const auto& frame : file["content"]) {
    if (frame.contains("_type")) types.insert(frame["_type"].get<std::string>());
  }
  for (const char* type : {"group", "scrollview", "layout", "button", "mask", "spec_btn", "rich_btn", "image", "stateImage",
                           "checkbox", "iconed_txt", "text", "paragraph", "arc", "list", "slice", "rect", "text_field",
                           "spinner", "touchzone", "avatar", "circle", "progress_bar", "switch"}) {
    EXPECT_TRUE(types.count(type)) << type;
  }
  EXPECT_GE(file["content"].size(), 150u);
}

// Pictures of one flat colour (or a white disc on black), written where the demo looks for them.
void writePicture(const fs::path& path, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool disc = false) {
  auto bitmap = engine::Bitmap::blank(w, h);
  SDL_Surface* s = bitmap->surface();
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      const bool in = !disc || std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) < w / 2.0;
      std::uint8_t* p = row + x * 4;
      p[0] = in ? r : 0, p[1] = in ? g : 0, p[2] = in ? b : 0, p[3] = 255;
    }
  }
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(bitmap->savePng(path.string()));
}

class DemoScreenshot : public UiFixture {};

TEST_F(DemoScreenshot, SoftwareRendererDrawsTheDemo) {
  const fs::path res = fs::temp_directory_path() / ("vantrel-demo-res-" + std::to_string(::getpid()));
  fs::remove_all(res);
  fs::create_directories(res / "data");
  fs::copy(kResources / "data" / "screens", res / "data" / "screens", fs::copy_options::recursive);
  writePicture(res / "assets/demo/panel.png", 64, 64, 255, 255, 255);
  writePicture(res / "assets/demo/cover.png", 64, 64, 120, 120, 120);
  writePicture(res / "assets/demo/disc_mask.png", 64, 64, 255, 255, 255, true);
  writePicture(res / "assets/demo/list_bg.png", 8, 8, 250, 250, 250);
  start("iphone5", res);
  screens().currentSceneModule = [] { return std::string("scripts.scenes.demo"); };
  Value* frames = screens().getFrameGroup("demo");
  ASSERT_TRUE(frames);
  SceneFiller filler(frames, &harness().stage());
  filler.createElements(demoData());
  harness().advance(1000);
  const fs::path shot = harness().temporary() / "demo.png";
  ASSERT_TRUE(harness().screenshot(shot));
  fs::copy_file(shot, fs::temp_directory_path() / "vantrel-demo-iphone5.png", fs::copy_options::overwrite_existing);
  auto picture = harness().display().loadBitmap("demo.png", engine::Folder::Temporary);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width(), 320);

  struct Probe {
    const char* what;
    int x, y;
    std::uint8_t r, g, b;
  };
  const Probe probes[] = {
      {"background", 5, 80, 245, 242, 235},
      {"top bar", 5, 5, 41, 89, 153},
      {"panel slice", 14, 150, 255, 255, 255},
      {"cover image", 24, 84, 120, 120, 120},  // the image widget draws the cover under the masked art
      {"masked cover", 52, 110, 237, 140, 51},
      {"play button", 30, 200, 51, 153, 77},
      {"copied button", 170, 200, 41, 89, 153},
      {"first card", 200, 425, 224, 232, 245},
      {"second card", 200, 470, 250, 250, 250},
  };
  for (const auto& p : probes) {
    const std::uint32_t px = picture->pixel(p.x, p.y);
    const int r = px >> 24, g = (px >> 16) & 0xff, b = (px >> 8) & 0xff;
    EXPECT_NEAR(r, p.r, 3) << p.what;
    EXPECT_NEAR(g, p.g, 3) << p.what;
    EXPECT_NEAR(b, p.b, 3) << p.what;
  }
  // The score tween ran to its end.
  auto* score = dynamic_cast<engine::Text*>(filler.getElement("score"));
  ASSERT_TRUE(score);
  EXPECT_EQ(score->text(), "1200 pts");
  filler.destroy();
  fs::remove_all(res);
}

}  // namespace
}  // namespace vantrel::testing
