#pragma once

#include <string>
#include <vector>

#include "core/value.hpp"

namespace engine {
class FontRegistry;
}

namespace vantrel {
class Dictionary;
class FontDistributor;
}  // namespace vantrel

namespace vantrel::customText {

// What texts are measured with: the app's fonts (a headless helper installs the
// same font files in a registry of its own), and the font table and dictionary
// that frames' font keys and labels are looked up in (either may be missing).
// Font arguments are font names (FontDistributor::getFont).
struct TextMeasure {
  engine::FontRegistry& fonts;
  const FontDistributor* fd = nullptr;
  const Dictionary* words = nullptr;
};

// The width of the text at a size, in content units.
double measure(const TextMeasure& with, const std::string& text, const std::string& font, double size);

// The size, stepping down by 1 from startSize, at which the text fits maxWidth;
// it stops at minSize or at 1 when the text never fits.
double fontSize(const TextMeasure& with, const std::string& text, const std::string& font, double maxWidth,
                double startSize, double minSize = 1);

// The smallest fitting size over the frames that have label, font, widthFont and
// fontSize (the label's dictionary text, in the frame's font), at most 200.
double fontSizeGroup(const TextMeasure& with, const Value& frames, double minSize = 1);

// The text when it fits, else its longest prefix (at least 6 bytes, never cutting
// a character) that fits with "..." appended; the first 6 bytes without dots when
// even that does not fit.
std::string threeDotsText(const TextMeasure& with, const std::string& text, double maxWidth, const std::string& font,
                          double size);

// threeDotsText for each text whose frame (same position) sets widthDots, font and
// fontSize; the others are skipped, so later results move up.
std::vector<std::string> dotsPreRefresh(const TextMeasure& with, const Value& frames,
                                        const std::vector<std::string>& texts);

}  // namespace vantrel::customText
