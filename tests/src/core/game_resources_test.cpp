#include "../game_resources.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// The pictures rasterised from art/ are found where the build writes them, so a
// copy that an older build left in the source tree's res/ never shadows them.
TEST(GameResources, EveryArtPictureIsReadFromTheBuildFolder) {
  const fs::path art = fs::path(VANTREL_SOURCE_DIR) / "art";
  bool anySource = false;
  for (const auto& entry : fs::recursive_directory_iterator(art)) {
    if (entry.path().extension() != ".svg") continue;
    anySource = true;
    const std::string base = fs::relative(entry.path(), art).replace_extension().generic_string();
    for (const char* suffix : {"", "@2x", "_iPad", "_iPad@2x"}) {
      const std::string name = base + suffix + ".png";
      const fs::path found = gameResources().locate(name);
      EXPECT_EQ(found, fs::path(VANTREL_ART_DIR) / name) << name;
      EXPECT_TRUE(fs::is_regular_file(found)) << name << " is missing: build the vantrel_art target";
    }
  }
  EXPECT_TRUE(anySource);
}

}  // namespace
}  // namespace vantrel::testing
