/*
 * Checks the two kinds of placeholder substitution: "#{name}" from a data record or a dictionary,
 * and ":name:" from the fields of layout frames. Both return nothing when the text lacks their
 * marker character, and otherwise a value that need not be text: a lone reference keeps its
 * number, and a list or record replaces the whole string. A last test covers the helper that logs
 * the placeholders it finds.
 */
#include <gtest/gtest.h>

#include "core/placeholders.hpp"
#include "core/text_source.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

// Knows a single word, so any other key makes the lookup fall through to the name itself.
class Dictionary : public TextSource {
 public:
  std::optional<std::string> find(const std::string& key) const override {
    if (key == "greeting") return "Bonjour";
    return std::nullopt;
  }
};

using PlaceholdersTest = testing::CoreFixture;

TEST_F(PlaceholdersTest, ReplaceHashed) {
  Dictionary words;
  const Value data = {{"name", "Ann"}, {"score", 1.5},   {"count", 3},
                      {"off", false},  {"list", {1, 2}}, {"row", {{"a", 1}}}};
  // A false value is treated like a missing one and leaves the bare name: "#{off}" gives "off". An
  // unclosed placeholder and a lone hash come back unchanged, which differs from the empty result
  // for text without a hash.
  struct Case {
    const char* text;
    std::optional<Value> expected;
  } cases[] = {
      {"Hello #{name}", Value("Hello Ann")},
      {"Hello #{nobody}", Value("Hello nobody")},
      {"#{greeting}, #{name}!", Value("Bonjour, Ann!")},
      {"#{score} / #{count}", Value("1.5 / 3")},
      {"#{off}", Value("off")},
      {"#{list}", Value({1, 2})},
      {"x #{list} #{row}", Value({{"a", 1}})},  // the last record met
      {"# no placeholder", Value("# no placeholder")},
      {"#{unclosed", Value("#{unclosed")},
      {"#{name}#{name}", Value("AnnAnn")},
      {"no hash", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceHashed(c.text, data, &words), c.expected) << c.text;
}

TEST_F(PlaceholdersTest, ReplaceHashedDoesNotRescanReplacements) {
  // The text inserted for a looks like a placeholder itself and must stay as it is, although b has
  // a value.
  EXPECT_EQ(replaceHashed("#{a}", {{"a", "#{b}"}, {"b", "no"}}, nullptr), Value("#{b}"));
}

TEST_F(PlaceholdersTest, ReplaceReferences) {
  const Value frame = {{"_name", "box"}, {"w", 120}, {"label", "Hi"}, {"off", false}};
  const Value frames = Value::array({frame, {{"_name", "title"}, {"y", 40.5}}, {{"_name", "title"}, {"y", 99}}});
  // A plain name is looked up in the frame itself, and "title.y" in the first frame called title.
  // Sums are not evaluated here: ":w:+10" becomes the text "120+10". In "a::w:" the first colon is
  // kept and the second opens the reference, which gives "a:120".
  struct Case {
    Value text;
    std::optional<Value> expected;
  } cases[] = {
      {":w:", Value(120)},
      {":w:+10", Value("120+10")},
      {":title.y:", Value(40.5)},  // the first frame of that name
      {":nobody.y:", Value(":nobody.y:")},
      {":off:", Value(":off:")},
      {":missing:", Value(":missing:")},
      {"12:30", Value("12:30")},
      {" :w: ", Value(120)},
      {":label: world", Value("Hi world")},
      {"a::w:", Value("a:120")},
      {"no colon", std::nullopt},
      {Value(5), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceReferences(c.text, frame, frames), c.expected) << c.text.dump();
}

TEST_F(PlaceholdersTest, FindHashedLogsEachPlaceholder) {
  findHashed(log(), "a #{x} b #{y}");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("#{x}"), std::string::npos);
  EXPECT_NE(lines[1].find("#{y}"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
