#include "core/custom_text.hpp"

#include <algorithm>

#include "core/dictionary.hpp"
#include "core/font_distributor.hpp"
#include "core/services.hpp"
#include "core/utf8.hpp"
#include "engine/app.hpp"
#include "engine/display/fonts.hpp"
#include "engine/display/text.hpp"

namespace vantrel::customText {

namespace {

constexpr const char* kDots = "...";
constexpr std::size_t kMinPrefixBytes = 6;
constexpr double kGroupMaxSize = 200;

engine::FontRegistry& measuringFonts() {
  if (hasServices() && services().app) return services().app->display().fonts();
  // Headless helpers without an app measure with the same font files.
  static engine::FontRegistry fallback;
  static const bool installed = (FontDistributor::installFonts(fallback), true);
  (void)installed;
  return fallback;
}

std::string fontName(const Value& key) {
  const std::string name = valueToText(key);
  const Services& s = services();
  return s.fd ? s.fd->getFont(name) : name;
}

std::string labelText(const Value& label) {
  const Services& s = services();
  return s.words ? s.words->getText(label) : valueToText(label);
}

bool has(const Value& frame, const char* key) { return !field(frame, key).is_null(); }

double number(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  return v.is_number() ? v.get<double>() : 0;
}

}  // namespace

double measure(const std::string& text, const std::string& font, double size) {
  engine::TextOptions options;
  options.text = text;
  options.font = font;
  options.fontSize = size;
  const auto probe = engine::Text::create(measuringFonts(), options);
  probe->setProperty("alpha", 0);
  return probe->width();
}

double fontSize(const std::string& text, const std::string& font, double maxWidth, double startSize, double minSize) {
  double size = startSize;
  while (true) {
    if (measure(text, font, size) <= maxWidth || size <= 1 || size == minSize) return size;
    size -= 1;
  }
}

double fontSizeGroup(const Value& frames, double minSize) {
  double smallest = kGroupMaxSize;
  if (!frames.is_array()) return smallest;
  for (const Value& frame : frames) {
    if (!has(frame, "label") || !has(frame, "font") || !has(frame, "widthFont") || !has(frame, "fontSize")) continue;
    const double size = fontSize(labelText(field(frame, "label")), fontName(field(frame, "font")),
                                 number(frame, "widthFont"), number(frame, "fontSize"), minSize);
    smallest = std::min(smallest, size);
  }
  return smallest;
}

std::string threeDotsText(const std::string& text, double maxWidth, const std::string& font, double size) {
  const double dotsWidth = measure(kDots, font, size);
  if (measure(text, font, size) <= maxWidth) return text;
  std::string result = utf8Prefix(text, kMinPrefixBytes);
  for (std::size_t n = kMinPrefixBytes; n + 1 <= text.size(); ++n) {
    // Only whole characters: a prefix that would end inside one is not tried.
    const std::string prefix = utf8Prefix(text, n);
    if (prefix.size() != n) continue;
    if (measure(prefix, font, size) > maxWidth - dotsWidth) break;
    result = prefix + kDots;
  }
  return result;
}

std::vector<std::string> dotsPreRefresh(const Value& frames, const std::vector<std::string>& texts) {
  std::vector<std::string> results;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!frames.is_array() || i >= frames.size()) continue;
    const Value& frame = frames[i];
    if (!has(frame, "widthDots") || !has(frame, "font") || !has(frame, "fontSize")) continue;
    results.push_back(
        threeDotsText(texts[i], number(frame, "widthDots"), fontName(field(frame, "font")), number(frame, "fontSize")));
  }
  return results;
}

}  // namespace vantrel::customText
