/*
 * Fits texts into given widths by measuring real text objects: every decision rests on measure(),
 * which builds one and reads its width. fontSize() keeps the text and shrinks the size, while
 * threeDotsText() keeps the size and shortens the text. The group and refresh functions run these
 * two over arrays of frames, skipping frames that lack a needed key. Nothing is cached between
 * calls, so each call measures again.
 */
#include "core/custom_text.hpp"

#include <algorithm>

#include "core/dictionary.hpp"
#include "core/font_distributor.hpp"
#include "core/utf8.hpp"
#include "engine/display/fonts.hpp"
#include "engine/display/text.hpp"

namespace vantrel::customText {

namespace {

constexpr const char* kDots = "...";
constexpr std::size_t kMinPrefixBytes = 6;
constexpr double kGroupMaxSize = 200;

std::string fontName(const TextMeasure& with, const Value& key) {
  const std::string name = valueToText(key);
  return with.fd ? with.fd->getFont(name) : name;
}

std::string labelText(const TextMeasure& with, const Value& label) {
  return with.words ? with.words->getText(label) : valueToText(label);
}

bool has(const Value& frame, const char* key) { return !field(frame, key).is_null(); }

// A value that is set but not a number passes has() and reads as 0 here, so such a width leaves no
// room for text.
double number(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  return v.is_number() ? v.get<double>() : 0;
}

}  // namespace

double measure(const TextMeasure& with, const std::string& text, const std::string& font, double size) {
  engine::TextOptions options;
  options.text = text;
  options.font = font;
  options.fontSize = size;
  const auto probe = engine::Text::create(with.fonts, options);
  probe->setProperty("alpha", 0);
  return probe->width();
}

double fontSize(const TextMeasure& with, const std::string& text, const std::string& font, double maxWidth,
                double startSize, double minSize) {
  double size = startSize;
  while (true) {
    // The width is tested before the size changes, so a text that fits at 17 from a start of 20 is
    // measured at 20, 19, 18 and 17. minSize is matched by equality, so it takes effect only a
    // whole number of steps below startSize.
    if (measure(with, text, font, size) <= maxWidth || size <= 1 || size == minSize) return size;
    size -= 1;
  }
}

double fontSizeGroup(const TextMeasure& with, const Value& frames, double minSize) {
  // Doubles as the upper limit and as the answer when no frame is usable.
  double smallest = kGroupMaxSize;
  if (!frames.is_array()) return smallest;
  for (const Value& frame : frames) {
    if (!has(frame, "label") || !has(frame, "font") || !has(frame, "widthFont") || !has(frame, "fontSize")) continue;
    const double size = fontSize(with, labelText(with, field(frame, "label")), fontName(with, field(frame, "font")),
                                 number(frame, "widthFont"), number(frame, "fontSize"), minSize);
    smallest = std::min(smallest, size);
  }
  return smallest;
}

std::string threeDotsText(const TextMeasure& with, const std::string& text, double maxWidth, const std::string& font,
                          double size) {
  const double dotsWidth = measure(with, kDots, font, size);
  if (measure(with, text, font, size) <= maxWidth) return text;
  // This bare prefix is the answer when the loop finds nothing better, so a text of six bytes or
  // fewer that is too wide comes back without dots.
  std::string result = utf8Prefix(text, kMinPrefixBytes);
  for (std::size_t n = kMinPrefixBytes; n + 1 <= text.size(); ++n) {
    // Only whole characters: a prefix that would end inside one is not tried.
    const std::string prefix = utf8Prefix(text, n);
    if (prefix.size() != n) continue;
    // The dots were measured once, so their width is set aside here instead of measuring each
    // joined text. The first prefix that is too wide ends the search, and the last one that fitted
    // stays in result.
    if (measure(with, prefix, font, size) > maxWidth - dotsWidth) break;
    result = prefix + kDots;
  }
  return result;
}

std::vector<std::string> dotsPreRefresh(const TextMeasure& with, const Value& frames,
                                        const std::vector<std::string>& texts) {
  std::vector<std::string> results;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!frames.is_array() || i >= frames.size()) continue;
    const Value& frame = frames[i];
    if (!has(frame, "widthDots") || !has(frame, "font") || !has(frame, "fontSize")) continue;
    results.push_back(threeDotsText(with, texts[i], number(frame, "widthDots"), fontName(with, field(frame, "font")),
                                    number(frame, "fontSize")));
  }
  return results;
}

}  // namespace vantrel::customText
