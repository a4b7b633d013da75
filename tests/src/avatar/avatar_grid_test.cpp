// A grid of random avatars from a seeded draw, taken with the software renderer
// and compared with the committed picture. The last row shows the rendered
// copies of the first row, which must look the same.
#include <filesystem>
#include <random>

#include "../game_resources.hpp"
#include "../ui/ui_fixture.hpp"
#include "avatar/avatar_cache.hpp"
#include "engine/display/display.hpp"
#include "engine/testing/golden.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const engine::ResourceFolders& kResources = gameResources();
// Regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change of the art.
const fs::path kGolden = fs::path(VANTREL_FIXTURES_DIR) / "golden" / "avatar_grid.png";
const fs::path kKept = fs::temp_directory_path() / "vantrel-avatar-grid.png";

constexpr int kColumns = 4;
constexpr int kRows = 5;
constexpr double kCell = 80;
constexpr double kSize = 74;

class AvatarGridTest : public UiFixture {};

TEST_F(AvatarGridTest, RandomAvatarsLookRightTogether) {
  constexpr int width = 480, height = 852;
  start("iphone5", kResources, width, height);
  auto cache = std::make_shared<AvatarCache>(harness().app(), *services_.log);
  auto grid = harness().display().newGroup(nullptr);
  auto backdrop = harness().display().newRect(grid.get(), 160, 284, 320, 568);
  backdrop->setFillColor(0.96, 0.96, 0.94);

  std::mt19937_64 random(2026);
  AvatarModel model;
  std::vector<std::string> codes;
  auto place = [](int n) {
    return AvatarFrame{kCell * (n % kColumns) + kCell / 2, 16 + kCell * (n / kColumns) + kCell / 2, kSize};
  };
  for (int n = 0; n < kColumns * kRows; ++n) {
    // Mostly from the whole catalogue, a few basic ones; both genders.
    const auto avatar = model.getRandomAvatar(random, n % 5 != 4, 1 + n % 2);
    ASSERT_TRUE(model.isValidCode(avatar.code)) << avatar.code;
    codes.push_back(avatar.code);
    const std::string key = n < kColumns ? "grid" + std::to_string(n) : "";
    auto picture = cache->getAvatar(avatar.code, grid.get(), place(n), key);
    ASSERT_TRUE(picture) << avatar.code;
    for (const auto& layer : cache->view().layersOf(avatar.code))
      ASSERT_TRUE(harness().app().files().exists(layer.path)) << layer.path;
  }
  harness().advance(2 * AvatarCache::kCopyDelay + 50);
  for (int n = 0; n < kColumns; ++n) {
    auto copy = cache->getAvatar(codes[n], grid.get(), place(kColumns * kRows + n), "grid" + std::to_string(n));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->name, "cached_avatar");
  }

  const fs::path shot = harness().temporary() / "avatar_grid.png";
  ASSERT_TRUE(harness().screenshot(shot));
  fs::copy_file(shot, kKept, fs::copy_options::overwrite_existing);
  auto actual = harness().display().loadBitmap("avatar_grid.png", engine::Folder::Temporary);
  ASSERT_TRUE(actual);
  ASSERT_EQ(actual->width(), width);
  ASSERT_EQ(actual->height(), height);
  const std::string difference = engine::testing::compareWithGolden(shot, kGolden, kKept);
  EXPECT_TRUE(difference.empty()) << difference;
}

}  // namespace
}  // namespace vantrel::testing
