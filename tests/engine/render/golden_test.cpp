#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/testing/harness.hpp"
#include "sample_tree.hpp"

using namespace engine;
using namespace render_test;
namespace fs = std::filesystem;

namespace {

// Regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change of the picture.
const fs::path kGolden = fs::path(VANTREL_FIXTURES_DIR) / "golden" / "render_tree.png";

// Channels may differ a little (blending rounding); a few pixels may differ
// more (glyph edges from another FreeType build).
constexpr int kChannelTolerance = 16;
constexpr double kDifferingFraction = 0.005;

std::shared_ptr<Bitmap> loadPng(const fs::path& path) { return Bitmap::adopt(IMG_Load(path.string().c_str())); }

struct Difference {
  int differing = 0;
  int worst = 0;
};

Difference compare(const Bitmap& a, const Bitmap& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Rgba p = at(a, x, y), q = at(b, x, y);
      const int diff = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
      d.worst = std::max(d.worst, diff);
      if (diff > kChannelTolerance) ++d.differing;
    }
  }
  return d;
}

}  // namespace

TEST(RenderGolden, SmallTreeMatchesTheCommittedPicture) {
  // Fixture pictures are made here and loaded back through the resource folder.
  const fs::path resources = fs::temp_directory_path() / ("vantrel-golden-res-" + std::to_string(::getpid()));
  fs::create_directories(resources / "img");
  fs::create_directories(resources / "masks");
  ASSERT_TRUE(makeTile()->savePng((resources / "img" / "tile.png").string()));
  ASSERT_TRUE(makeDiscMask()->savePng((resources / "masks" / "disc.png").string()));

  engine::testing::HarnessOptions options;
  options.outputWidth = 320;
  options.outputHeight = 240;
  options.resourceDir = resources;
  options.settings = contentOf(160, 120);
  {
    engine::testing::Harness h(options);
    auto tile = h.display().loadBitmap("img/tile.png", Folder::Resource);
    auto mask = h.display().newMask("masks/disc.png", Folder::Resource);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(mask);
    buildSampleTree(h.stage(), h.display().fonts(), tile, mask);

    const fs::path shot = h.temporary() / "frame.png";
    ASSERT_TRUE(h.screenshot(shot));
    auto actual = loadPng(shot);
    ASSERT_TRUE(actual);
    ASSERT_EQ(actual->width(), 320);
    ASSERT_EQ(actual->height(), 240);

    const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
      fs::create_directories(kGolden.parent_path());
      ASSERT_TRUE(actual->savePng(kGolden.string()));
    }
    auto golden = loadPng(kGolden);
    ASSERT_TRUE(golden) << kGolden << " is missing; run with VANTREL_UPDATE_GOLDEN=1 to make it";
    ASSERT_EQ(golden->width(), actual->width());
    ASSERT_EQ(golden->height(), actual->height());
    const Difference d = compare(*golden, *actual);
    const int allowed = static_cast<int>(kDifferingFraction * actual->width() * actual->height());
    if (d.differing > allowed) {
      const fs::path keep = fs::temp_directory_path() / "vantrel-golden-actual.png";
      actual->savePng(keep.string());
      ADD_FAILURE() << d.differing << " pixels differ by more than " << kChannelTolerance << " (allowed " << allowed
                    << ", worst " << d.worst << "); this run's picture is in " << keep;
    }
  }
  fs::remove_all(resources);
}
