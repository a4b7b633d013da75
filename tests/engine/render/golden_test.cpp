/*
 * Draws a small sample scene and compares the frame with a picture stored among the fixtures. The
 * tile and mask are painted in code, saved as PNG files and loaded back through the resource
 * folder, so file loading is part of what is checked. The frame makes the same trip through a
 * screenshot file.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/testing/golden.hpp"
#include "engine/testing/harness.hpp"
#include "sample_tree.hpp"

using namespace engine;
using namespace render_test;
namespace fs = std::filesystem;

namespace {

// Regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change of the picture.
const fs::path kGolden = fs::path(VANTREL_FIXTURES_DIR) / "golden" / "render_tree.png";

std::shared_ptr<Bitmap> loadPng(const fs::path& path) { return Bitmap::adopt(IMG_Load(path.string().c_str())); }

}  // namespace

TEST(RenderGolden, SmallTreeMatchesTheCommittedPicture) {
  // Fixture pictures are made here and loaded back through the resource folder.
  const fs::path resources = fs::temp_directory_path() / ("vantrel-golden-res-" + std::to_string(::getpid()));
  fs::create_directories(resources / "img");
  fs::create_directories(resources / "masks");
  // Both files must exist before the harness loads them by their paths relative to this folder.
  ASSERT_TRUE(makeTile()->savePng((resources / "img" / "tile.png").string()));
  ASSERT_TRUE(makeDiscMask()->savePng((resources / "masks" / "disc.png").string()));

  engine::testing::HarnessOptions options;
  // 320 x 240 output for 160 x 120 content gives two output pixels per unit on both axes, with no
  // margins.
  options.outputWidth = 320;
  options.outputHeight = 240;
  options.resourceFolders = resources;
  options.settings = contentOf(160, 120);
  {
    // The harness lives in an inner block so that it is gone before its resource folder is
    // deleted.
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
    // Checking the size first gives a clearer failure than a whole-picture mismatch.
    ASSERT_EQ(actual->width(), 320);
    ASSERT_EQ(actual->height(), 240);

    // An empty string means the pictures match; otherwise the text says how they differ.
    const std::string difference =
        engine::testing::compareWithGolden(shot, kGolden, fs::temp_directory_path() / "vantrel-golden-actual.png");
    EXPECT_TRUE(difference.empty()) << difference;
  }
  fs::remove_all(resources);
}
