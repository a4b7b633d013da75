/*
 * Holds the catalogue of avatar parts and converts avatars between a compact text code, a list of
 * parts and JSON. A code is a leading group followed by one "element,color" pair per category, in
 * catalogue order, with both numbers counted from 1. Random avatars are drawn from the same
 * catalogue and then encoded. Checking and reading are separate: isValidCode is strict, while
 * getListFromCode accepts damaged text and puts zeros where numbers cannot be read.
 */
#include "avatar/avatar_model.hpp"

#include <algorithm>
#include <charconv>

namespace vantrel {
namespace {

std::vector<std::string> numbered(const std::string& prefix, int from, int to, const std::string& suffix = "") {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back(prefix + std::to_string(i) + suffix);
  return names;
}

// Concatenates in the order given, and that order sets the element numbers: with "none" first, the
// first numbered name becomes element 2.
std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<int> range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i <= to; ++i) r.push_back(i);
  return r;
}

// Codes store a colour as its position in the palette, counted from 1. Append new colours at the
// end; inserting or reordering would change what existing codes mean.
const std::vector<AvatarColor> skinPalette = {{239, 212, 195}, {240, 211, 181}, {210, 151, 90}, {113, 80, 53},
                                              {113, 102, 89},  {86, 187, 100},  {175, 191, 191}};
const std::vector<AvatarColor> hairPalette = {
    {113, 102, 89}, {35, 31, 32}, {59, 36, 22},    {244, 204, 82},  {202, 160, 61},  {168, 123, 83}, {211, 118, 86},
    {157, 87, 57},  {85, 40, 43}, {184, 184, 184}, {144, 138, 224}, {223, 112, 184}, {77, 170, 118}};
// The n-th tone is the darker one that goes with the n-th skin colour.
const std::vector<AvatarColor> featurePalette = {{163, 113, 92}, {101, 64, 32}, {88, 47, 12},  {45, 23, 7},
                                                 {68, 56, 50},   {0, 140, 67},  {95, 127, 127}};
const std::vector<AvatarColor> eyePalette = {{45, 68, 119}, {28, 76, 43}, {0, 103, 135},
                                             {95, 66, 23},  {45, 23, 7},  {35, 31, 32}};
const std::vector<AvatarColor> backgroundPalette = {{140, 255, 181}, {126, 198, 0},  {64, 156, 75},   {248, 202, 0},
                                                    {238, 89, 47},   {192, 0, 37},   {64, 208, 223},  {60, 135, 192},
                                                    {19, 81, 188},   {206, 93, 175}, {129, 123, 252}, {110, 56, 174}};

// Expands runs into one tag per element: {1,'n'}, {9,'h'}, {11,'f'} gives 21 characters for the 21
// hairstyles. The total must equal the category's element count, because getRandomAvatar indexes
// the string without a bounds check. 'n' fits both genders.
std::string tags(std::initializer_list<std::pair<int, char>> runs) {
  std::string s;
  for (const auto& [count, tag] : runs) s.append(static_cast<std::size_t>(count), tag);
  return s;
}

// The order of the categories is the order of the pairs in a code, and their number must agree
// with categoryCount. Each entry gives the id, the element names, the palette, the free elements,
// the free colours (none: the whole palette) and the gender tags (empty: no restriction).
std::vector<AvatarCategory> buildCatalogue() {
  std::vector<AvatarCategory> c;
  c.push_back({"skin", {"none"}, skinPalette, {1}, range(1, 5), ""});
  // The free elements 2 and 11 are the first short and the first long hairstyle, tagged 'h' and
  // 'f'. A draw limited to free items therefore still has one choice for either gender.
  c.push_back({"hairstyle",
               join({{"none"}, numbered("preview_short_hair_", 1, 9), numbered("preview_long_hair_", 1, 11)}),
               hairPalette,
               {2, 11},
               range(1, 9),
               tags({{1, 'n'}, {9, 'h'}, {11, 'f'}})});
  c.push_back({"mouth",
               join({numbered("preview_mouth_", 1, 6), numbered("preview_mouth_", 7, 11, "_composed")}),
               featurePalette,
               {1, 2, 3},
               std::nullopt,
               tags({{10, 'n'}, {1, 'h'}})});
  c.push_back({"nose", numbered("preview_nose_", 1, 11), featurePalette, {1, 2, 3}, std::nullopt, ""});
  c.push_back({"eyes",
               join({numbered("preview_eyes_", 1, 5), {"preview_eyes_6_notcolored"}}),
               eyePalette,
               {1},
               std::nullopt,
               tags({{4, 'n'}, {1, 'f'}, {1, 'n'}})});
  c.push_back(
      {"eyebrows", join({{"none"}, numbered("preview_eyebrows_", 1, 5)}), featurePalette, {1, 2}, std::nullopt, ""});
  c.push_back({"facialhair",
               join({{"none"}, numbered("preview_facialhair_", 1, 6)}),
               hairPalette,
               {1},
               std::nullopt,
               tags({{1, 'n'}, {6, 'h'}})});
  c.push_back({"faceextras",
               join({{"none"}, numbered("preview_faceextras_", 1, 6)}),
               {},
               {1},
               std::nullopt,
               tags({{1, 'n'}, {5, 'f'}, {1, 'h'}})});
  c.push_back({"glasses", join({{"none"}, numbered("preview_glasses_", 1, 5)}), {}, {1}, std::nullopt, ""});
  c.push_back({"accessories",
               join({{"none"}, numbered("preview_accessory_", 1, 12)}),
               {},
               {1},
               std::nullopt,
               tags({{1, 'n'}, {3, 'f'}, {1, 'n'}, {5, 'h'}, {3, 'n'}})});
  // Free element 7 is tagged 'n' and 15 is tagged 'f', so an 'h' avatar limited to free items
  // always gets 7, while an 'f' avatar gets either.
  c.push_back({"clothes",
               numbered("preview_clothes", 1, 21),
               {},
               {7, 15},
               std::nullopt,
               tags({{1, 'n'}, {5, 'h'}, {8, 'n'}, {5, 'f'}, {1, 'n'}, {1, 'h'}})});
  c.push_back({"background", {"none"}, backgroundPalette, {1}, std::nullopt, ""});
  return c;
}

// The list must not be empty: size() - 1 would wrap around to a huge index.
int drawFrom(const std::vector<int>& choices, std::mt19937_64& random) {
  std::uniform_int_distribution<std::size_t> pick(0, choices.size() - 1);
  return choices[pick(random)];
}

// A strict whole number: digits only, small enough that no position overflows.
std::optional<int> wholeNumber(std::string_view text) {
  // Nine digits give at most 999999999, which fits a 32-bit int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character that is not a digit, so the end check rejects "12x".
  // It does accept a leading minus, hence the separate test.
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '-') return std::nullopt;
  return n;
}

// Empty fields are dropped, so "1;;2,3" split at ';' gives "1" and "2,3". The results are views
// into the given text and must not outlive it.
std::vector<std::string_view> fields(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    // When no separator is left, find returns npos and min turns it into the text's end; start
    // then moves past the size and the loop stops.
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Built once on first use and kept until the program ends, so the pointers handed out by
// getCategoryForPos stay valid.
const std::vector<AvatarCategory>& AvatarModel::getElements() const {
  static const std::vector<AvatarCategory> catalogue = buildCatalogue();
  return catalogue;
}

const AvatarCategory* AvatarModel::getCategoryForPos(int pos) const {
  if (pos < 0 || pos >= categoryCount) return nullptr;
  return &getElements()[static_cast<std::size_t>(pos)];
}

bool AvatarModel::isColoredCategory(std::string_view id) const {
  for (const auto& category : getElements())
    if (category.id == id) return category.colored();
  return false;
}

RandomAvatar AvatarModel::getRandomAvatar(std::mt19937_64& random, std::optional<bool> allItems,
                                          std::optional<int> genderIndex, int level) const {
  if (!allItems) {
    std::uniform_int_distribution<int> percent(1, 100);
    // The chance of drawing from all items falls as the level rises: level 0 needs a number above
    // 52 (48 in 100), level 10 one above 82 (18 in 100), and from level 16 on the limit is at
    // least 100 and only free items are drawn.
    allItems = percent(random) > 52 + 3 * level;
  }
  char gender = 0;
  // Index 1 means 'h' and 2 means 'f'; no index, or another number, leaves it to an even draw.
  if (genderIndex == 1)
    gender = 'h';
  else if (genderIndex == 2)
    gender = 'f';
  else
    gender = std::uniform_int_distribution<int>(0, 1)(random) == 0 ? 'h' : 'f';

  RandomAvatar result;
  for (const auto& category : getElements()) {
    // Items are element numbers counted from 1, which is why the tag lookup below subtracts 1.
    std::vector<int> items = *allItems ? range(1, category.elementCount()) : category.freeElements;
    if (!category.genderElements.empty()) {
      // Drawing only among the fitting items is the same as redrawing until one fits,
      // and cannot loop forever.
      std::erase_if(items, [&](int item) {
        const char tag = category.genderElements[static_cast<std::size_t>(item - 1)];
        return tag != 'n' && tag != gender;
      });
    }
    const std::vector<int> colors =
        (!*allItems && category.freeColors) ? *category.freeColors : range(1, category.colorCount());
    // Element 1 stands in when the gender filter leaves nothing, which also keeps the empty list
    // away from drawFrom.
    AvatarPart part{category.id, items.empty() ? 1 : drawFrom(items, random), drawFrom(colors, random)};
    result.list.push_back(std::move(part));
  }
  result.code = getCodeFromList(result.list);
  return result;
}

bool AvatarModel::isValidCode(const Value& code) const {
  // The type test must come first: get_ref throws when the value is not a string.
  return code.is_string() && isValidCode(std::string_view(code.get_ref<const std::string&>()));
}

bool AvatarModel::isValidCode(std::string_view code) const {
  const auto groups = fields(code, ';');
  // The extra group is the leading one; it has to be there, but its content is not examined.
  if (groups.size() != categoryCount + 1) return false;
  for (int pos = 0; pos < categoryCount; ++pos) {
    const auto parts = fields(groups[static_cast<std::size_t>(pos) + 1], ',');
    if (parts.size() != 2) return false;
    const auto element = wholeNumber(parts[0]);
    const auto color = wholeNumber(parts[1]);
    const AvatarCategory& category = *getCategoryForPos(pos);
    // The ranges come from the category at the same position, so a pair that is valid for one
    // category can be refused in another.
    if (!element || *element < 1 || *element > category.elementCount()) return false;
    if (!color || *color < 1 || *color > category.colorCount()) return false;
  }
  return true;
}

// Parts {1,3} and {2,5} give "1;1,3;2,5". The ids are not written, so the list must already be in
// catalogue order or the pairs will be read back as other categories.
std::string AvatarModel::getCodeFromList(const AvatarList& list) const {
  std::string code = "1";
  for (const auto& part : list) code += ";" + std::to_string(part.element) + "," + std::to_string(part.color);
  return code;
}

AvatarList AvatarModel::getListFromCode(std::string_view code) const {
  AvatarList list;
  const auto groups = fields(code, ';');
  // Starts at 1 to skip the leading group, so group i belongs to category i - 1. Groups beyond the
  // catalogue are kept with an empty id.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    const auto parts = fields(groups[i], ',');
    const AvatarCategory* category = getCategoryForPos(static_cast<int>(i) - 1);
    AvatarPart part;
    part.id = category ? category->id : "";
    // A missing or malformed number becomes 0, which is no valid position: "1;2,x" gives skin with
    // element 2 and colour 0. Callers that need a drawable avatar should check the code with
    // isValidCode first.
    part.element = parts.size() > 0 ? wholeNumber(parts[0]).value_or(0) : 0;
    part.color = parts.size() > 1 ? wholeNumber(parts[1]).value_or(0) : 0;
    list.push_back(std::move(part));
  }
  return list;
}

Value AvatarModel::listToValue(const AvatarList& list) {
  Value out = Value::array();
  for (const auto& part : list) out.push_back({{"id", part.id}, {"element", part.element}, {"color", part.color}});
  return out;
}

// Reads what listToValue writes, but tolerates other input: a value that is not an array gives an
// empty list and entries that are not objects are skipped. A wrongly typed id becomes "" and a
// number that is not an integer, even 2.0, becomes 0. Ranges are not checked here.
AvatarList AvatarModel::listFromValue(const Value& list) {
  AvatarList out;
  if (!list.is_array()) return out;
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    AvatarPart part;
    const Value& id = field(entry, "id");
    part.id = id.is_string() ? id.get<std::string>() : "";
    const Value& element = field(entry, "element");
    const Value& color = field(entry, "color");
    part.element = element.is_number_integer() ? element.get<int>() : 0;
    part.color = color.is_number_integer() ? color.get<int>() : 0;
    out.push_back(std::move(part));
  }
  return out;
}

}  // namespace vantrel
