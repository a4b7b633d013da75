/*
 * Builds the game's real layout files and checks them in two ways. The parameterised suite
 * constructs each screen on each listed device and fails on any logged line. The screenshot tests
 * render the demo layouts with generated pictures and fixed texts, probe chosen pixels, and
 * compare the saved image with a golden file. Their fixture sets the order: write the pictures to
 * a private folder, start the harness on it, convert them if the layout needs them, then build and
 * shoot. A separate test reads the demo's JSON to make sure that it still covers the listed
 * element types.
 */
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../game_resources.hpp"
#include "core/text_source.hpp"
#include "engine/display/bitmap.hpp"
#include "engine/display/text.hpp"
#include "engine/testing/golden.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/special_grid.hpp"
#include "ui/widgets/table_list.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const engine::ResourceFolders& kResources = gameResources();
const std::vector<std::string> kDevices = {"iphone5", "iphone", "ipad", "ipad-tall", "android-long", "android-large"};

// A folder counts as a screen only if it holds iphone5.json; other entries under data/screens are
// passed over.
std::vector<std::string> layoutScreens() {
  std::vector<std::string> names;
  for (const auto& name : kResources.list("data/screens")) {
    if (fs::exists(kResources.locate("data/screens/" + name + "/iphone5.json"))) names.push_back(name);
  }
  return names;
}

// One object serves all screens, so it has to carry the keys that any of the layouts needs and not
// just the demo's.
Value demoData() {
  return {{"title", "Vantrel"},
          {"subtitle", "A music quiz for two players, six rounds of five questions"},
          {"score", 1200},
          {"score_from", 0},
          {"name", "Ann"},
          {"rich_key", "demo_ok"},
          {"state", 1},
          {"card_label", "Track"},
          {"badge", "3"},
          {"progress", 0.4},
          {"progress_angle", 250},
          {"avatar", "placeholder"},
          {"objectId", "demo"},
          // The rating prompt's row of choices is a layout named by its opener.
          {"layout", "rate_later_solo_layout"},
          // Numbers the category cells and rows compute with.
          {"heightBtn", 66},
          {"alpha_coins", 1},
          {"shadow_alpha", 1}};
}

class Layouts : public UiFixture, public ::testing::WithParamInterface<std::string> {};

// Every layout file builds on every device class without a warning, so a
// broken layout fails here rather than on a player's screen.
TEST_P(Layouts, EveryScreenBuildsCleanly) {
  const std::string device = GetParam();
  const auto screensToBuild = layoutScreens();
  // Without this check an unreadable or misplaced resource folder would let the loop run zero
  // times and the test pass.
  ASSERT_FALSE(screensToBuild.empty());
  for (const auto& name : screensToBuild) {
    start(device, kResources);
    config()["debug"] = false;  // only warnings and errors are printed
    Value* frames = screens().getFrameGroup(name);
    ASSERT_TRUE(frames) << name;
    auto group = harness().display().newGroup();
    SceneFiller filler(ui(), frames, group.get());
    // Creating and then refreshing with the same data covers both paths through the elements.
    filler.createElements(demoData());
    filler.refresh(demoData());
    filler.refreshHeights();
    // Lets timed and deferred work run while the elements still exist. The log is checked after
    // destroy, so a complaint made during teardown counts as well.
    harness().advance(100);
    filler.destroy();
    EXPECT_TRUE(lines.empty()) << name << " on " << device << ": " << (lines.empty() ? "" : lines.front());
  }
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "ipad-tall"
// becomes "ipad_tall".
INSTANTIATE_TEST_SUITE_P(AllDevices, Layouts, ::testing::ValuesIn(kDevices), [](const auto& info) {
  std::string n = info.param;
  for (auto& c : n) c = c == '-' ? '_' : c;
  return n;
});

// Works on the parsed file without building anything. Frames lacking a _type are skipped in the
// set but still count towards the minimum of 150 entries.
TEST(DemoLayout, HasEveryElementTypeAndEnoughFrames) {
  const auto text = engine::readFile(kResources.locate("data/screens/demo/iphone5.json"));
  ASSERT_TRUE(text);
  const Value file = Value::parse(*text);
  std::set<std::string> types;
  for (const auto& frame : file["content"]) {
    if (frame.contains("_type")) types.insert(frame["_type"].get<std::string>());
  }
  for (const char* type :
       {"group",      "scrollview", "layout",     "button",    "mask",      "spec_btn", "rich_btn",     "image",
        "stateImage", "checkbox",   "iconed_txt", "text",      "paragraph", "arc",      "list",         "slice",
        "rect",       "text_field", "spinner",    "touchzone", "avatar",    "circle",   "progress_bar", "switch"}) {
    EXPECT_TRUE(types.count(type)) << type;
  }
  EXPECT_GE(file["content"].size(), 150u);
}

// The demo's own pictures, drawn as SVG and loaded through the engine (SDL_image
// reads SVG), then written where the layout looks for them as PNG.
struct DemoPicture {
  const char* name;
  const char* svg;
};
// Names carry no folder or extension: "cover" becomes assets/demo/cover.svg and later
// assets/demo/cover.png. Several fills return as expected colours in the pixel probes, so a change
// here may need one there and a new golden image.
const DemoPicture kDemoPictures[] = {
    {"panel", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect x="1" y="1" width="62" height="62"
      rx="10" fill="#ffffff" stroke="#78808c" stroke-opacity="0.4" stroke-width="1.5"/></svg>)"},
    {"cover", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64"
      fill="#787878"/></svg>)"},
    {"disc_mask", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64"
      fill="#000"/><circle cx="32" cy="32" r="32" fill="#fff"/></svg>)"},
    {"list_bg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"
      fill="#fafafa"/></svg>)"},
    {"star", R"(<svg xmlns="http://www.w3.org/2000/svg" width="26" height="26" viewBox="0 0 26 26"><path fill="#ed8c33"
      d="M13 1.5 L16.2 9.3 L24.6 9.9 L18.2 15.3 L20.2 23.5 L13 19 L5.8 23.5 L7.8 15.3 L1.4 9.9 L9.8 9.3 Z"/></svg>)"},
    {"check_off", R"(<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22"><rect x="1.5" y="1.5" width="19"
      height="19" rx="4" fill="#f5f2eb" stroke="#295999" stroke-width="2"/></svg>)"},
    {"check_on", R"(<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22"><rect x="0.5" y="0.5" width="21"
      height="21" rx="4.5" fill="#295999"/><path d="M5.5 11.5 L9.5 15.5 L16.5 6.5" fill="none" stroke="#f5f2eb"
      stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
    {"state_none", R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="10.5"
      fill="none" stroke="#78808c" stroke-width="2"/></svg>)"},
    {"state_ok", R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="11.5"
      fill="#33994d"/><path d="M6.5 12.5 L10.5 16.5 L17.5 8" fill="none" stroke="#fff" stroke-width="2.6"
      stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
    {"state_fail", R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="11.5"
      fill="#c0392b"/><path d="M8 8 L16 16 M16 8 L8 16" stroke="#fff" stroke-width="2.6" stroke-linecap="round"/></svg>)"},
    // The switch: a track wider than its window, on colour left of the knob, off colour right of it.
    {"switch_bg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="58" height="22"><rect width="29" height="22"
      fill="#295999"/><rect x="29" width="29" height="22" fill="#c8ccd2"/><circle cx="29" cy="11" r="9"
      fill="#ffffff"/></svg>)"},
    {"switch_mask", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="22"><rect width="40" height="22"
      fill="#000"/><rect width="40" height="22" rx="11" fill="#fff"/></svg>)"},
    {"switch_contour", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="22"><rect x="0.75" y="0.75"
      width="38.5" height="20.5" rx="10.25" fill="none" stroke="#78808c" stroke-width="1.5"/></svg>)"},
    {"bar_bg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="8"><rect width="44" height="8"
      fill="#c8ccd2"/></svg>)"},
    {"bar_fg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="8"><rect width="44" height="8"
      fill="#ed8c33"/></svg>)"},
    {"bar_mask", R"(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="8"><rect width="44" height="8"
      fill="#000"/><rect width="44" height="8" rx="4" fill="#fff"/></svg>)"},
};

class DemoTexts : public TextSource {
 public:
  // An unknown key gives nullopt and not an empty string, so a caller can tell a missing text from
  // an empty one. The map is built once, on the first call.
  std::optional<std::string> find(const std::string& key) const override {
    static const std::map<std::string, std::string> texts = {
        {"demo_play", "Play"},
        {"demo_more", "More"},
        {"demo_name", "Your name"},
        {"demo_ok", "OK"},
        {"demo_end", "That is all"},
        {"demo_back_hint", "Back goes home"},
        {"demo_lists_title", "Lists and grids"},
        {"demo_paragraph",
         "Six rounds of five songs: name the tune before your friend does, and the points are yours."}};
    auto it = texts.find(key);
    return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change of the demo.
const fs::path kGoldenDir = fs::path(VANTREL_FIXTURES_DIR) / "golden";

class DemoScreenshot : public UiFixture {
 protected:
  // The DemoTexts object is a local of the test body and has ended by now, so the pointer to it is
  // cleared, not used. res_ stays empty if a test stopped before makeResources, and then there is
  // nothing to delete.
  void TearDown() override {
    services_.texts = nullptr;
    if (!res_.empty()) fs::remove_all(res_);
  }
  // The real game pictures plus the demo's own.
  void makeResources() {
    // The process id keeps test processes running side by side out of each other's folder.
    // Whatever an earlier run left under the same id is removed first.
    res_ = fs::temp_directory_path() / ("vantrel-demo-res-" + std::to_string(::getpid()));
    fs::remove_all(res_);
    fs::create_directories(res_ / "assets" / "demo");
    for (const auto& p : kDemoPictures) {
      ASSERT_TRUE(engine::writeFileAtomic(res_ / "assets" / "demo" / (std::string(p.name) + ".svg"), p.svg));
    }
  }
  // Needs a started harness whose resource folders include res_, since the SVGs are loaded through
  // the engine. It must also finish before the layout is built, because the elements look for the
  // PNG files written here.
  void convertPictures() {
    for (const auto& p : kDemoPictures) {
      const std::string base = std::string("assets/demo/") + p.name;
      auto bitmap = harness().display().loadBitmap(base + ".svg", engine::Folder::Resource);
      ASSERT_TRUE(bitmap) << p.name;
      ASSERT_TRUE(bitmap->savePng((res_ / (base + ".png")).string())) << p.name;
    }
  }
  // Takes the screenshot (also kept in the system's temporary folder to look at).
  fs::path shoot(const std::string& name) {
    const fs::path shot = harness().temporary() / name;
    // A non-fatal check, because GoogleTest's fatal assertions work only in functions returning
    // void and this one returns the path.
    EXPECT_TRUE(harness().screenshot(shot));
    // Without overwrite_existing the copy would throw as soon as an earlier run had left its
    // screenshot there.
    fs::copy_file(shot, fs::temp_directory_path() / ("vantrel-" + name), fs::copy_options::overwrite_existing);
    return shot;
  }
  void expectGolden(const fs::path& shot, const std::string& goldenName) {
    // An empty string means that the images match; otherwise it says how they differ.
    const std::string difference = engine::testing::compareWithGolden(
        shot, kGoldenDir / goldenName, fs::temp_directory_path() / ("vantrel-" + shot.filename().string()));
    EXPECT_TRUE(difference.empty()) << difference;
  }
  fs::path res_;
};

TEST_F(DemoScreenshot, SoftwareRendererDrawsEveryWidgetOfTheDemo) {
  // Checked before any setup, so that unbuilt art is reported as such and not as a series of
  // missing pictures and wrong pixels.
  ASSERT_TRUE(fs::exists(kResources.locate("assets/generic/placeholder55.png")))
      << "the art is made by the build (target vantrel_art)";
  makeResources();
  start("iphone5", gameResourcesUnder(res_));
  convertPictures();
  DemoTexts texts;
  services_.texts = &texts;
  // The layout is built here without a scene, so the test supplies the module name that a running
  // scene would give.
  screens().currentSceneModule = [] { return std::string("scripts.scenes.demo"); };
  Value* frames = screens().getFrameGroup("demo");
  ASSERT_TRUE(frames);
  SceneFiller filler(ui(), frames, &harness().stage());
  // The row handler keeps a reference to this list, so it has to outlive the rows; the filler is
  // destroyed explicitly at the end while it still exists.
  const std::vector<std::string> rows = {"Last match: won 5 - 3", "Next: round 4 against Bea"};
  filler.registerEvent("results", "onRowRender", [this, &rows](const UiEvent& e) {
    // Half the row's height places the text's y in the middle of the row, and anchorX 0 makes it
    // start at x 12.
    const Value line = {{"x", 12},        {"y", e.rowRender->row->options.rowHeight / 2},
                        {"anchorX", 0},   {"font", "m"},
                        {"fontSize", 11}, {"color", {0.2, 0.2, 0.25}}};
    // Row indexes count from zero in the order of insertion. at() throws if a row without a text
    // is ever rendered.
    uiKit::createText(ui(), rows.at(e.rowRender->row->index), line, nullptr, e.rowRender->view);
  });
  Value data = demoData();
  // Replaces the 1 from demoData, so that the success pictures appear: the probes below expect the
  // fills of check_on and state_ok.
  data["state"] = 2;
  filler.createElements(data);
  Element* list = filler.getElementClass("results");
  ASSERT_TRUE(list && list->list.get());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::RowOptions row;
    row.rowHeight = 15;
    // An alpha of 0 in the row and line colours leaves the list's own background visible.
    row.rowColorDefault = row.rowColorOver = {1, 1, 1, 0};
    row.lineColor = {0, 0, 0, 0};
    list->list->insertRow(row);
  }
  // Long enough for the running tweens to end, so that the screenshot and the score text no longer
  // depend on timing.
  harness().advance(1000);
  EXPECT_EQ(linesWith({"not found"}), 0u) << "a picture is missing";

  const fs::path shot = shoot("demo-iphone5.png");
  // Reads the saved file back instead of asking the renderer, so the probes check what was
  // actually written. The size is asserted first because the probe coordinates assume 320 by 568.
  auto picture = harness().display().loadBitmap(shot.filename().string(), engine::Folder::Temporary);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width(), 320);
  ASSERT_EQ(picture->height(), 568);

  struct Probe {
    const char* what;
    int x, y;
    std::uint8_t r, g, b;
  };
  // The expected colours follow from the fills: #787878 of the cover is 120, 120, 120, #295999 of
  // the ticked box is 41, 89, 153, and #33994d of the success picture is 51, 153, 77.
  const Probe probes[] = {
      {"background", 5, 80, 245, 242, 235},
      {"top bar", 5, 5, 41, 89, 153},
      {"panel slice", 14, 150, 255, 255, 255},
      {"cover image", 24, 84, 120, 120, 120},  // the image widget draws the cover under the masked art
      {"masked cover", 52, 110, 237, 140, 51},
      {"play button", 30, 200, 51, 153, 77},
      {"copied button", 180, 200, 41, 89, 153},
      {"checked box", 255, 325, 41, 89, 153},
      {"state picture", 56, 363, 51, 153, 77},
      {"circle", 252, 370, 51, 153, 77},
      {"first card", 200, 425, 224, 232, 245},
      {"second card", 200, 470, 250, 250, 250},
  };
  for (const auto& p : probes) {
    // The pixel is packed with red in the top byte, then green, blue and the low byte. For
    // 0x295999ff the shifts give 0x29 = 41, 0x59 = 89 and 0x99 = 153. The tolerance of 3 absorbs
    // rounding in blending and scaling.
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

  expectGolden(shot, "demo_iphone5.png");
  filler.destroy();
}

// The two repeating containers: a list with category headers and a grid of cells.
TEST_F(DemoScreenshot, SoftwareRendererDrawsTheListsAndGrids) {
  ASSERT_TRUE(fs::exists(kResources.locate("assets/generic/placeholder55.png")))
      << "the art is made by the build (target vantrel_art)";
  // convertPictures is not called in this test, so these layouts have to draw without the PNG
  // files in assets/demo. If one were requested, the later check for "not found" would show it.
  makeResources();
  start("iphone5", gameResourcesUnder(res_));
  DemoTexts texts;
  services_.texts = &texts;
  Value* frames = screens().getFrameGroup("demo_lists");
  ASSERT_TRUE(frames);
  SceneFiller filler(ui(), frames, &harness().stage());
  filler.createElements();

  // The filler builds the screen around them, while the list and the grid are created by hand from
  // their frames, each with a second frame group as the template for its rows or cells.
  const Value* listFrame = screens().findFrame("list", "demo_lists");
  const Value* rowFrames = screens().getFrameGroup("demo_list_row");
  ASSERT_TRUE(listFrame && rowFrames);
  auto list = TableList::create(ui(), *listFrame, *rowFrames, &harness().stage());
  const Value items = Value::array({{{"name", "Ann"}, {"score", 1200}},
                                    {{"name", "Bea"}, {"score", 950}},
                                    {{"name", "Carl"}, {"score", 610}},
                                    {{"name", "Dana"}, {"score", 480}},
                                    {{"name", "Eli"}, {"score", 300}}});
  const Value categories = Value::array({{{"id", 1}, {"title", "Friends"}}, {{"id", 4}, {"title", "Everyone else"}}});
  ASSERT_TRUE(list->init(items, categories));

  const Value* gridFrame = screens().findFrame("grid", "demo_lists");
  Value* cellFrames = screens().getFrameGroup("demo_grid_cell");
  ASSERT_TRUE(gridFrame && cellFrames);
  auto grid = SpecialGrid::create(ui(), *gridFrame, cellFrames, &harness().stage());
  // Numbering starts at 1, so the cells run from p1 to p6. Rank is passed as text, like the label.
  Value cells = Value::array();
  for (int i = 1; i <= 6; ++i) {
    cells.push_back({{"avatar", "placeholder"},
                     {"objectId", "p" + std::to_string(i)},
                     {"rank", std::to_string(i)},
                     {"label", "Player " + std::to_string(i)}});
  }
  grid->init(cells);
  harness().advance(500);
  EXPECT_EQ(linesWith({"not found"}), 0u) << "a picture is missing";
  // Every row was in view and drawn; the grid's second row starts one pitch down.
  EXPECT_TRUE(list->headerFiller(2));
  // Rows and headers count from 1: with five items and two categories these are the last of each,
  // and a non-null filler means that it was built.
  EXPECT_TRUE(list->itemFiller(5));
  EXPECT_DOUBLE_EQ(grid->getBottom(), 346 + 100);

  const fs::path shot = shoot("demo-lists-iphone5.png");
  auto picture = harness().display().loadBitmap(shot.filename().string(), engine::Folder::Temporary);
  ASSERT_TRUE(picture);
  // Only red and blue are probed here, 41 and 153, taken from the top byte and the third one; the
  // golden comparison covers the rest.
  const std::uint32_t header = picture->pixel(300, 95);  // the first header's blue
  EXPECT_NEAR(static_cast<int>(header >> 24), 41, 3);
  EXPECT_NEAR(static_cast<int>((header >> 8) & 0xff), 153, 3);
  expectGolden(shot, "demo_lists_iphone5.png");
  // Both were created outside the filler, so its destroy does not take care of them. All three go
  // while the texts they were built with still exist.
  grid->destroy();
  list->destroy();
  filler.destroy();
}

}  // namespace
}  // namespace vantrel::testing
