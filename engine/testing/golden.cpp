/*
 * Compares a screenshot with a stored reference picture and describes any mismatch in words; an
 * empty string means the two match. With VANTREL_UPDATE_GOLDEN set to exactly 1, the screenshot
 * first replaces the reference and then goes through the same comparison. Both pictures must load
 * and agree in size before their pixels are counted.
 */
#include "engine/testing/golden.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/display/bitmap.hpp"

namespace engine::testing {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<Bitmap> loadPng(const fs::path& path) { return Bitmap::adopt(IMG_Load(path.string().c_str())); }

// The largest channel difference of one pixel.
int pixelDifference(std::uint32_t p, std::uint32_t q) {
  // Each 8-bit channel is compared on its own and the differences are not summed: 0x10203040
  // against 0x10203548 differs by 5 and 8 and gives 8.
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
  return worst;
}

}  // namespace

std::string compareWithGolden(const fs::path& shot, const fs::path& golden, const fs::path& keep,
                              GoldenTolerance tolerance) {
  const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
  std::error_code error;
  if (update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path(), error);
    if (!fs::copy_file(shot, golden, fs::copy_options::overwrite_existing, error))
      return "cannot write " + golden.string();
  }
  const auto actual = loadPng(shot);
  if (!actual) return "cannot read the screenshot " + shot.string();
  const auto expected = loadPng(golden);
  if (!expected) return golden.string() + " is missing; run with VANTREL_UPDATE_GOLDEN=1 to make it";
  const auto keepShot = [&] {
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing, error);
    return "; this run's picture is in " + keep.string();
  };
  if (expected->width() != actual->width() || expected->height() != actual->height()) {
    return golden.filename().string() + " is " + std::to_string(expected->width()) + "x" +
           std::to_string(expected->height()) + ", the screenshot " + std::to_string(actual->width()) + "x" +
           std::to_string(actual->height()) + keepShot();
  }
  int differing = 0, worst = 0;
  for (int y = 0; y < actual->height(); ++y) {
    for (int x = 0; x < actual->width(); ++x) {
      const int d = pixelDifference(expected->pixel(x, y), actual->pixel(x, y));
      worst = std::max(worst, d);
      // A difference equal to the tolerance still passes: with a tolerance of 8, a pixel off by 8
      // is not counted and one off by 9 is.
      differing += d > tolerance.channel;
    }
  }
  // The cast drops the fraction, so a share of 0.001 of a 90x50 picture, 4.5 pixels, allows 4.
  const int allowed = static_cast<int>(tolerance.differingFraction * actual->width() * actual->height());
  if (differing <= allowed) return "";
  return golden.filename().string() + ": " + std::to_string(differing) + " pixels differ by more than " +
         std::to_string(tolerance.channel) + " (allowed " + std::to_string(allowed) + ", worst " +
         std::to_string(worst) + ")" + keepShot();
}

}  // namespace engine::testing
