#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/display/geometry.hpp"

namespace vantrel {

class TextSource;

// Digits grouped by three from the right (1234567 -> "1 234 567" with " "); the
// separator defaults to the text "numbers_separator". A sign or a fraction stays
// outside the groups.
std::string spaceNumber(const Value& value, const TextSource* texts,
                        const std::optional<std::string>& separator = std::nullopt);

// a + (b - a) * t, snapped to b (a) when t is within 0.01 of 1 (0).
double lerp(double a, double b, double t);
engine::Color lerpColor(const engine::Color& a, const engine::Color& b, double t);

inline double percentageToDegrees(double p) { return p * 3.6; }
double distPoints(const engine::Point& a, const engine::Point& b);

// "a/b.png" + "_iPad" -> "a/b_iPad.png": the suffix goes before the last four characters.
std::string addImageSuffix(const std::string& path, const std::string& suffix);

}  // namespace vantrel
