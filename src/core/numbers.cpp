/*
 * Helpers for showing numbers, blending values, measuring distance and naming image files. They
 * are free functions that keep no state; lerpColor sends its channels through lerp, so the snap
 * near both ends holds for colours too.
 */
#include "core/numbers.hpp"

#include <cmath>
#include <vector>

#include "core/text_source.hpp"
#include "core/utf8.hpp"

namespace vantrel {

// Text is grouped as it stands, without a check for digits; a value that is neither number nor
// text counts as empty text.
std::string spaceNumber(const Value& value, const TextSource* texts, const std::optional<std::string>& separator) {
  std::string text = value.is_number()   ? numberToText(value.get<double>())
                     : value.is_string() ? value.get<std::string>()
                                         : "";
  // A given separator wins even when it is empty; the dictionary is asked only when none is given.
  const std::string sep = separator ? *separator : textFor(texts, "numbers_separator");

  std::string sign;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    sign = text.substr(0, 1);
    text.erase(0, 1);
  }
  std::string fraction;
  if (const auto point = text.find('.'); point != std::string::npos) {
    fraction = text.substr(point);
    text.erase(point);
  }
  // Whole characters, so a stray non-ASCII digit text is never cut inside a character.
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8CharLength(text, at);
    characters.push_back(text.substr(at, length));
    at += length;
  }
  std::string out;
  // The length of the short leading group. Seven digits give 1, so separators go before positions
  // 1 and 4; six digits give 0, and the test i > 0 keeps a separator from the front.
  const std::size_t first = characters.size() % 3;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (i > 0 && (i == first || (i > first && (i - first) % 3 == 0))) out += sep;
    out += characters[i];
  }
  return sign + out + fraction;
}

double lerp(double a, double b, double t) {
  // Between the snaps t is not clamped: lerp(0, 10, 0.995) is 10, but lerp(0, 10, 1.5) is 15.
  if (std::fabs(t - 1) <= 0.01) return b;
  if (std::fabs(t) <= 0.01) return a;
  return a + (b - a) * t;
}

engine::Color lerpColor(const engine::Color& a, const engine::Color& b, double t) {
  // Alpha is not blended; the result keeps that of a.
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), a.a};
}

double distPoints(const engine::Point& a, const engine::Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string addImageSuffix(const std::string& path, const std::string& suffix) {
  // A path of four bytes or fewer has the suffix put in front of it.
  std::size_t at = path.size() > 4 ? path.size() - 4 : 0;
  // Never between the bytes of one character.
  while (at > 0 && at < path.size() && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) --at;
  return path.substr(0, at) + suffix + path.substr(at);
}

}  // namespace vantrel
