#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

struct AvatarColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const AvatarColor&) const = default;
};

// One category of the catalogue. Positions are 1-based, as in the avatar code.
struct AvatarCategory {
  std::string id;
  std::vector<std::string> elements;
  std::vector<AvatarColor> colors;  // empty: the category is not tinted ("none")
  std::vector<int> freeElements;
  std::optional<std::vector<int>> freeColors;  // absent: every colour
  std::string genderElements;                  // one tag per item ('n', 'h', 'f'), or empty

  bool colored() const { return !colors.empty(); }
  // A "none" colour list still counts as one colour in codes.
  int colorCount() const { return colored() ? static_cast<int>(colors.size()) : 1; }
  int elementCount() const { return static_cast<int>(elements.size()); }
};

// One entry of an avatar list.
struct AvatarPart {
  std::string id;
  int element = 1;
  int color = 1;
  bool operator==(const AvatarPart&) const = default;
};

using AvatarList = std::vector<AvatarPart>;

struct RandomAvatar {
  AvatarList list;
  std::string code;
};

// The fixed avatar catalogue and the text form of an avatar ("1;e,c;...").
class AvatarModel {
 public:
  static constexpr int categoryCount = 12;

  AvatarModel() = default;

  // The shared catalogue itself, in code order.
  const std::vector<AvatarCategory>& getElements() const;
  // 0-based; nullptr outside 0..11.
  const AvatarCategory* getCategoryForPos(int pos) const;
  bool isColoredCategory(std::string_view id) const;

  // genderIndex 1 is male, 2 female; absent draws one. allItems absent is decided by chance
  // from the level.
  RandomAvatar getRandomAvatar(std::mt19937_64& random, std::optional<bool> allItems = std::nullopt,
                               std::optional<int> genderIndex = std::nullopt, int level = 11) const;

  // Only texts can be codes.
  bool isValidCode(const Value& code) const;
  bool isValidCode(std::string_view code) const;
  bool isValidCode(const std::string& code) const { return isValidCode(std::string_view(code)); }
  bool isValidCode(const char* code) const { return code && isValidCode(std::string_view(code)); }

  std::string getCodeFromList(const AvatarList& list) const;
  // Expects a code that passed isValidCode; fields that are not numbers give 0.
  AvatarList getListFromCode(std::string_view code) const;

  // The loose-record forms: [{"id", "element", "color"}, ...].
  static Value listToValue(const AvatarList& list);
  static AvatarList listFromValue(const Value& list);
};

}  // namespace vantrel
