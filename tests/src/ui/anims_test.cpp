// The game's own skeletal animations: each file loads, plays its named animation
// with all its pictures, loops without a jump, stays inside its box, and a
// contact sheet of a few frames of each matches the committed picture.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../game_resources.hpp"
#include "engine/display/bitmap.hpp"
#include "engine/display/shapes.hpp"
#include "engine/media/skeleton_data.hpp"
#include "engine/testing/golden.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const engine::ResourceFolders& kResources = gameResources();
const fs::path kCatalogue = fs::path(VANTREL_SOURCE_DIR) / "server" / "catalogue" / "data";
// Regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change of the art.
const fs::path kGolden = fs::path(VANTREL_FIXTURES_DIR) / "golden" / "anims_sheet.png";

struct AnimCase {
  const char* folder;
  const char* animName;
  const char* endAnimPath;  // null: the default place
  double maxHalfExtent;     // the drawing stays within this distance of its origin, at scale 1
};

// Every animation the screens play: the category ones with their loading and
// in-quiz variants, the quiz header and the level-up stars.
const AnimCase kCases[] = {
    {"hits", "loading", nullptr, 280},
    {"hits", "ingame", nullptr, 280},
    {"enceintes", "ingame_animation", nullptr, 280},
    {"star_explosion", "star_explosion", "assets/popups/level_up/animation/", 360},
    {"violin", "loading", nullptr, 280},
    {"violin", "ingame", nullptr, 280},
    {"bells", "loading", nullptr, 280},
    {"bells", "ingame", nullptr, 280},
    {"balloons", "loading", nullptr, 280},
    {"balloons", "ingame", nullptr, 280},
    {"guitar", "loading", nullptr, 280},
    {"guitar", "ingame", nullptr, 280},
    {"accordion", "loading", nullptr, 280},
    {"accordion", "ingame", nullptr, 280},
    {"drums", "loading", nullptr, 280},
    {"drums", "ingame", nullptr, 280},
};

Value configFor(const AnimCase& c, double scale) {
  Value config = {{"scale", scale}};
  if (c.endAnimPath) config["endAnimPath"] = c.endAnimPath;
  return config;
}

std::string label(const AnimCase& c) { return std::string(c.folder) + "/" + c.animName; }

struct Pose {
  std::vector<double> values;
};

// World frames (a turn of 360 degrees is no change) and slot colours and pictures.
Pose poseOf(engine::Skeleton& skeleton) {
  skeleton.updateWorldTransform();
  Pose p;
  for (const auto& b : skeleton.bones()) {
    p.values.insert(p.values.end(), {b.world.a, b.world.b, b.world.c, b.world.d, b.world.tx, b.world.ty});
  }
  for (const auto& s : skeleton.slots()) {
    p.values.insert(p.values.end(), {s.colour.r, s.colour.g, s.colour.b, s.colour.a, double(s.attachment)});
  }
  return p;
}

// The box around the shown, not fully transparent pictures, after a world update.
engine::Bounds visibleBounds(const engine::Skeleton& skeleton) {
  engine::Bounds box = engine::Bounds::none();
  for (const auto& slot : skeleton.slots()) {
    const engine::RegionAttachment* a = slot.currentAttachment();
    if (!a || slot.colour.a <= 0.01) continue;
    const engine::Affine m = skeleton.attachmentWorld(slot, *a);
    for (double sx : {-0.5, 0.5}) {
      for (double sy : {-0.5, 0.5}) box.add(m.apply({sx * a->width, sy * a->height}));
    }
  }
  return box;
}

// The game's pictures, under a scratch folder for the test's layout.
class AnimsTest : public UiFixture {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() / ("vantrel-anims-res-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }
  void TearDown() override {
    filler.reset();
    stop();
    fs::remove_all(scratch);
  }

  // One group per cell, named "cell_<n>", centred in a grid of `size` units.
  void buildCells(int count, int columns, double size) {
    Value content = Value::array();
    for (int i = 0; i < count; ++i) {
      content.push_back({{"_name", "cell_" + std::to_string(i)},
                         {"_type", "group"},
                         {"x", (i % columns + 0.5) * size},
                         {"y", (i / columns + 0.5) * size}});
    }
    writeLayout("anims_sheet", "iphone5", {{"content", content}});
    frames = screens().getFrameGroup("anims_sheet");
    ASSERT_NE(frames, nullptr);
    filler = std::make_unique<SceneFiller>(ui(), frames, &harness().stage());
    filler->createElements();
  }

  engine::FrameEvent frameAt(double ms) { return {harness().loop().now() + ms, ++frame}; }

  fs::path scratch;
  Value* frames = nullptr;
  std::unique_ptr<SceneFiller> filler;
  long frame = 0;
};

TEST_F(AnimsTest, EveryAnimationPlaysWithAllItsPicturesAndLoopsSeamlessly) {
  start("iphone5", gameResourcesUnder(scratch));
  buildCells(1, 1, 100);
  for (const auto& c : kCases) {
    SCOPED_TRACE(label(c));
    lines.clear();
    Animation animation(ui(), filler.get(), c.folder, "cell_0", c.animName, configFor(c, 1));
    ASSERT_TRUE(animation.isLooping());
    const auto launched = animation.launch();
    ASSERT_TRUE(launched) << animation.skeletonPath();
    const engine::SkeletonAnimation* played = launched->state->current(0);
    ASSERT_NE(played, nullptr) << "no animation " << c.animName;
    EXPECT_GT(played->duration, 0.5);
    EXPECT_EQ(linesWith({"ANIMATION"}), 0u);

    // Every picture exists in both densities and gets drawn.
    animation.update(frameAt(0));
    const engine::SkeletonData& data = launched->skeleton->data();
    for (const auto& slot : data.slots) {
      for (const auto& a : slot.attachments) {
        const std::string image = data.imagePath(a);
        EXPECT_TRUE(fs::exists(kResources.locate(image))) << image;
        EXPECT_TRUE(fs::exists(kResources.locate(image.substr(0, image.size() - 4) + "@2x.png"))) << image;
        EXPECT_NE(launched->skeleton->picture(slot.name, a.name), nullptr) << slot.name << "/" << a.name;
      }
    }

    // Three loops on the frame clock: it keeps looping, moves, and stays in its box.
    const double loopMs = played->duration * 1000;
    std::set<long> distinct;
    double widest = 0;
    for (double ms = 0; ms <= 3 * loopMs; ms += 1000.0 / 30) {
      animation.update(frameAt(ms));
      EXPECT_FALSE(launched->state->isComplete(0));
      const engine::Bounds box = visibleBounds(*launched->skeleton);
      ASSERT_FALSE(box.empty()) << "nothing shown at " << ms << " ms";
      widest = std::max({widest, -box.xMin, box.xMax, -box.yMin, box.yMax});
      double sum = 0;
      for (double v : poseOf(*launched->skeleton).values) sum = sum * 1.0001 + v;
      distinct.insert(std::lround(sum * 100));
    }
    EXPECT_LE(widest, c.maxHalfExtent);
    EXPECT_GT(distinct.size(), 20u) << "hardly anything moves";

    // The pose at the end of a loop is the pose at its start.
    engine::applyAnimation(*played, *launched->skeleton, 0);
    const Pose first = poseOf(*launched->skeleton);
    engine::applyAnimation(*played, *launched->skeleton, played->duration);
    const Pose last = poseOf(*launched->skeleton);
    ASSERT_EQ(first.values.size(), last.values.size());
    for (std::size_t i = 0; i < first.values.size(); ++i) EXPECT_NEAR(first.values[i], last.values[i], 1e-6) << i;

    animation.DeleteAnims();
    EXPECT_EQ(linesWith({"ANIMATION"}), 0u);
    buildCells(1, 1, 100);
  }
}

TEST_F(AnimsTest, EveryCategoryAnimationNameOfTheCatalogueHasItsFile) {
  // The default one and any name a category lists must be playable as "loading" and "ingame".
  std::set<std::string> names = {"hits"};
  for (const auto& entry : fs::directory_iterator(kCatalogue)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const Value category = Value::parse(in, nullptr, false);
    ASSERT_FALSE(category.is_discarded()) << entry.path();
    for (const auto& name : field(category, "anims")) names.insert(name.get<std::string>());
  }
  start("iphone5", gameResourcesUnder(scratch));
  buildCells(1, 1, 100);
  for (const auto& name : names) {
    for (const char* animName : {"loading", "ingame"}) {
      Animation animation(ui(), filler.get(), name, "cell_0", animName);
      const auto launched = animation.launch();
      ASSERT_TRUE(launched) << name;
      EXPECT_NE(launched->state->current(0), nullptr) << name << " has no " << animName;
      animation.DeleteAnims();
      buildCells(1, 1, 100);
    }
  }
}

// A few frames of each animation side by side, on the game's cream.
TEST_F(AnimsTest, ContactSheetMatchesTheCommittedPicture) {
  constexpr int kColumns = 4;
  constexpr double kCell = 120;
  std::vector<AnimCase> sheet;
  std::set<std::string> seen;
  for (const auto& c : kCases) {
    if (seen.insert(c.folder).second) sheet.push_back(c);  // one row per file
  }
  const int rows = static_cast<int>(sheet.size());
  const int width = static_cast<int>(kColumns * kCell), height = static_cast<int>(rows * kCell);

  engine::testing::HarnessOptions o;
  o.resourceFolders = gameResourcesUnder(scratch);
  o.outputWidth = width;
  o.outputHeight = height;
  engine::DisplaySettings settings;
  settings.contentWidth = width;
  settings.contentHeight = height;
  o.settings = settings;
  startWith(o, *engine::findDeviceProfile("iphone5"));

  for (int i = 0; i < rows * kColumns; ++i) {
    auto cell = harness().display().newRect(&harness().stage(), (i % kColumns + 0.5) * kCell,
                                            (i / kColumns + 0.5) * kCell, kCell - 2, kCell - 2);
    // Cream cells, a blue column to show the art on the game's other background.
    if (i % kColumns == kColumns - 1) {
      cell->setFillColor(41 / 255.0, 89 / 255.0, 153 / 255.0);
    } else {
      cell->setFillColor(245 / 255.0, 242 / 255.0, 235 / 255.0);
    }
  }
  buildCells(rows * kColumns, kColumns, kCell);

  std::vector<std::unique_ptr<Animation>> playing;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const AnimCase& c = sheet[row];
      const int n = row * kColumns + col;
      auto animation = std::make_unique<Animation>(ui(), filler.get(), c.folder, "cell_" + std::to_string(n),
                                                   c.animName, configFor(c, kCell / 2 / c.maxHalfExtent));
      const auto launched = animation->launch();
      ASSERT_TRUE(launched) << label(c);
      // Columns show the loop at 0, 1/4, 1/2 and 3/4 of its length (the last one on blue at 1/3).
      const double fraction = col == kColumns - 1 ? 1.0 / 3 : col / 4.0;
      animation->update(frameAt(launched->state->current(0)->duration * 1000 * fraction));
      playing.push_back(std::move(animation));
    }
  }
  const fs::path shot = harness().temporary() / "anims_sheet.png";
  ASSERT_TRUE(harness().screenshot(shot));
  fs::copy_file(shot, fs::temp_directory_path() / "vantrel-anims-sheet.png", fs::copy_options::overwrite_existing);
  auto actual = harness().display().loadBitmap("anims_sheet.png", engine::Folder::Temporary);
  ASSERT_TRUE(actual);
  ASSERT_EQ(actual->width(), width);
  ASSERT_EQ(actual->height(), height);

  const std::string difference =
      engine::testing::compareWithGolden(shot, kGolden, fs::temp_directory_path() / "vantrel-anims-sheet.png");
  EXPECT_TRUE(difference.empty()) << difference;
  for (auto& animation : playing) animation->DeleteAnims();
}

}  // namespace
}  // namespace vantrel::testing
