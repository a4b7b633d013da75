#pragma once

#include <filesystem>
#include <string>

namespace engine::testing {

// How far a screenshot may stray from its committed picture: channels may differ a
// little (blending rounding), a few pixels more (glyph edges of another FreeType build).
struct GoldenTolerance {
  int channel = 16;
  double differingFraction = 0.005;
};

// Compares the PNG at shot with the committed picture at golden. With
// VANTREL_UPDATE_GOLDEN=1 the shot first replaces the committed picture. Empty when
// they match; otherwise why not, with the shot copied to keep for a look.
std::string compareWithGolden(const std::filesystem::path& shot, const std::filesystem::path& golden,
                              const std::filesystem::path& keep, GoldenTolerance tolerance = {});

}  // namespace engine::testing
