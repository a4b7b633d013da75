#pragma once

#include <string>
#include <vector>

#include "core/value.hpp"

namespace engine {
class FontRegistry;
}

namespace vantrel::customText {

// Texts are measured with the app's fonts (or, with no app, the same installed
// font files). Font arguments are font names (FontDistributor::getFont).

// The width of the text at a size, in content units.
double measure(const std::string& text, const std::string& font, double size);

// The size, stepping down by 1 from startSize, at which the text fits maxWidth;
// it stops at minSize or at 1 when the text never fits.
double fontSize(const std::string& text, const std::string& font, double maxWidth, double startSize,
                double minSize = 1);

// The smallest fitting size over the frames that have label, font, widthFont and
// fontSize (the label's dictionary text, in the frame's font), at most 200.
double fontSizeGroup(const Value& frames, double minSize = 1);

// The text when it fits, else its longest prefix (at least 6 bytes, never cutting
// a character) that fits with "..." appended; the first 6 bytes without dots when
// even that does not fit.
std::string threeDotsText(const std::string& text, double maxWidth, const std::string& font, double size);

// threeDotsText for each text whose frame (same position) sets widthDots, font and
// fontSize; the others are skipped, so later results move up.
std::vector<std::string> dotsPreRefresh(const Value& frames, const std::vector<std::string>& texts);

}  // namespace vantrel::customText
