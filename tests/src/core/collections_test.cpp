/*
 * Pins the behaviour of the helpers for Value records and lists: merging, exporting, splitting,
 * printing as literals, searching and shuffling. Pure functions are tested on their own with
 * tables or single expectations. Those that log or draw random numbers run on the core fixture,
 * which supplies the log, its captured lines and the generator. Several results are easy to get
 * wrong from the caller's side, above all positions that count from one and values that are
 * treated as absent.
 */
#include <gtest/gtest.h>

#include "core/collections.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

using CollectionsTest = testing::CoreFixture;

// extend lets the source win, while miniExtend only fills gaps. False counts as a gap for
// miniExtend but zero does not: from f false and t 0 it takes f and keeps t. Lists merge by
// position, so extending 1, 2, 3 with 9 gives 9, 2, 3, and miniExtend of 1 with 7, 8 gives 1, 8.
TEST(Extend, Cases) {
  struct Case {
    const char* name;
    Value target, source, extended, miniExtended;
  } cases[] = {
      {"NestedKeyReplaced",
       {{"a", {{"x", 1}, {"y", 2}}}},
       {{"a", {{"x", 3}}}},
       {{"a", {{"x", 3}, {"y", 2}}}},
       {{"a", {{"x", 1}, {"y", 2}}}}},
      {"RecordCreatedWhenMissing",
       Value::object(),
       {{"a", {{"b", {{"c", 1}}}}}},
       {{"a", {{"b", {{"c", 1}}}}}},
       {{"a", {{"b", {{"c", 1}}}}}}},
      {"FalseIsFilledOnlyByMini",
       {{"f", false}, {"t", 0}},
       {{"f", "x"}, {"t", 9}},
       {{"f", "x"}, {"t", 9}},
       {{"f", "x"}, {"t", 0}}},
      {"ListsByPosition", {{"l", {1, 2, 3}}}, {{"l", {9}}}, {{"l", {9, 2, 3}}}, {{"l", {1, 2, 3}}}},
      {"ListGrows", {{"l", {1}}}, {{"l", {7, 8}}}, {{"l", {7, 8}}}, {{"l", {1, 8}}}},
      {"NullSourceSkipped", {{"a", 1}}, {{"a", nullptr}}, {{"a", 1}}, {{"a", 1}}},
      {"NewKeysAdded", {{"a", 1}}, {{"b", "x"}}, {{"a", 1}, {"b", "x"}}, {{"a", 1}, {"b", "x"}}},
      // A plain value under a record: extend takes the record, miniExtend keeps the value.
      {"PlainUnderRecord", {{"a", 5}}, {{"a", {{"x", 1}}}}, {{"a", {{"x", 1}}}}, {{"a", 5}}},
  };
  for (const Case& c : cases) {
    // Each function changes its first argument in place, so both get a fresh copy of the target.
    Value extended = c.target;
    extend(extended, c.source);
    EXPECT_EQ(extended, c.extended) << c.name;
    Value mini = c.target;
    miniExtend(mini, c.source);
    EXPECT_EQ(mini, c.miniExtended) << c.name;
  }
}

// Later changes to the source must not show through in a target that was filled from it.
TEST(Extend, TargetGetsCopies) {
  Value source = {{"a", {{"x", 1}}}};
  Value target = Value::object();
  extend(target, source);
  source["a"]["x"] = 2;
  EXPECT_EQ(target["a"]["x"], 1);
}

// The __exportData list of a record names the fields to keep. A listed field that is false or
// missing is dropped, while zero is kept, so a reader of exported data must take an absent flag as
// false. Child records are exported by their own list.
TEST(Export, SavedFieldsOnly) {
  const Value object = {
      {"__exportData", {"name", "flag", "zero", "missing", "child", "list"}},
      {"name", "Ann"},
      {"flag", false},
      {"zero", 0},
      {"secret", "not listed"},
      {"child", {{"__exportData", {"id"}}, {"id", 7}, {"cache", 1}}},
      {"list", {{{"__exportData", {"a"}}, {"a", 1}, {"b", 2}}}},
  };
  const Value expected = {
      {"name", "Ann"},
      {"zero", 0},
      {"child", {{"id", 7}}},
      {"list", {{{"__exportData", {"a"}}, {"a", 1}, {"b", 2}}}},  // lists are not walked
  };
  EXPECT_EQ(exportObject(object), expected);
  // Without a list of fields nothing is exported.
  EXPECT_EQ(exportObject(Value{{"a", 1}}), Value::object());
}

// Each character of the second argument is a separator by itself, so &= cuts at both signs. Empty
// pieces are dropped, which means that positions in the result do not show where fields were left
// blank.
TEST(Split, Cases) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a b  c"), (V{"a", "b", "c"}));
  EXPECT_EQ(split(" \ta\n\r\vb\f "), (V{"a", "b"}));
  EXPECT_EQ(split(",x,", ","), (V{"x"}));
  EXPECT_EQ(split("a,,b", ","), (V{"a", "b"}));
  EXPECT_EQ(split("", ","), V{});
  EXPECT_EQ(split(",,,", ","), V{});
  EXPECT_EQ(split("k=v&x=y", "&="), (V{"k", "v", "x", "y"}));
  // Whole characters: a multibyte separator never cuts another character sharing its bytes.
  EXPECT_EQ(split("é·è", "·"), (V{"é", "è"}));
  // The separator is the second byte of é on its own. Cutting by bytes would tear both letters
  // apart, so the text has to come back whole.
  EXPECT_EQ(split("\xc3\xa9t\xc3\xa9", "\xa9"), (V{"\xc3\xa9t\xc3\xa9"}));
}

// Double quotes are the default, single quotes are used when the text holds only double ones, and
// with both kinds the double ones are escaped. A backslash is not doubled. Fractions keep 14
// significant digits.
TEST(Literals, ValToStr) {
  EXPECT_EQ(val_to_str("plain"), "\"plain\"");
  EXPECT_EQ(val_to_str("say \"hi\""), "'say \"hi\"'");
  EXPECT_EQ(val_to_str("it's \"x\""), "\"it's \\\"x\\\"\"");
  EXPECT_EQ(val_to_str("a\nb"), "\"a\\nb\"");
  EXPECT_EQ(val_to_str("back\\slash"), "\"back\\slash\"");
  EXPECT_EQ(val_to_str(1.0 / 3), "0.33333333333333");
  EXPECT_EQ(val_to_str(true), "true");
}

// A key that reads as an identifier is printed bare; one with a space or a leading digit goes into
// brackets and quotes.
TEST(Literals, Tostring) {
  EXPECT_EQ(tostring(Value::object()), "{}");
  EXPECT_EQ(tostring(Value::array({true, 2})), "{true,2}");
  EXPECT_EQ(tostring(Value{{"x", true}}), "{x=true}");
  EXPECT_EQ(tostring(Value{{"a b", "t"}}), "{[\"a b\"]=\"t\"}");
  EXPECT_EQ(tostring(Value{{"_k1", Value::array({1, "a"})}}), "{_k1={1,\"a\"}}");
  EXPECT_EQ(key_to_str("1x"), "[\"1x\"]");
}

// isIn looks through lists only, while inArray also looks through the values of a record.
// Positions from indexOf and findkey count from one, so 2.5 in third place gives 3, and they must
// be reduced by one before indexing a Value.
TEST(Searches, Cases) {
  const Value list = {1, "a", 2.5};
  EXPECT_TRUE(isIn(list, "a"));
  EXPECT_FALSE(isIn(list, "1"));  // a number never equals a text
  EXPECT_FALSE(isIn(Value{{"k", 1}}, 1));
  EXPECT_TRUE(inArray(Value{{"k", 1}}, 1));
  EXPECT_EQ(indexOf(&list, 2.5), 3u);
  EXPECT_EQ(indexOf(&list, 9), std::nullopt);
  EXPECT_EQ(indexOf(nullptr, 1), std::nullopt);
  const Value rows = {{{"id", "a"}}, {{"id", "b"}, {"n", 2}}};
  const auto found = findkey(rows, "id", "b");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first["n"], 2);
  EXPECT_EQ(found->second, 2);
  EXPECT_FALSE(findkey(rows, "id", "z"));
  EXPECT_EQ(getLength(Value{{"a", 1}, {"b", 2}}), 2u);
  EXPECT_EQ(reverse(list), (Value{2.5, "a", 1}));
}

TEST_F(CollectionsTest, MergeLogsBothLengths) {
  EXPECT_EQ(merge(log(), Value{1, 2}, Value{3}), (Value{1, 2, 3}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Merge 2 1"), std::string::npos);
  EXPECT_NE(lines[1].find("Merge end 3"), std::string::npos);
}

// Sorting restores the original 0 to 19, so nothing was lost or doubled. The returned reference is
// the argument itself, not a copy.
TEST_F(CollectionsTest, ShuffleIsAPermutationInPlace) {
  Value one = {42};
  EXPECT_EQ(shuffle(one, services_.random), Value{42});
  Value list = Value::array();
  for (int i = 0; i < 20; ++i) list.push_back(i);
  const Value original = list;
  Value& same = shuffle(list, services_.random);
  EXPECT_EQ(&same, &list);
  EXPECT_NE(list, original);
  std::vector<int> sorted = list.get<std::vector<int>>();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Value(sorted), original);
}

// Each count has an expected value of 1000 and a standard deviation of about 26, so the margin of
// 120 is wide for chance but still catches a clearly biased shuffle.
TEST_F(CollectionsTest, ShuffleIsUniformOverPositions) {
  // Each of 3 elements lands in each place about a third of the time.
  int counts[3][3] = {};
  for (int round = 0; round < 3000; ++round) {
    Value list = {0, 1, 2};
    shuffle(list, services_.random);
    for (int place = 0; place < 3; ++place) ++counts[list[place].get<int>()][place];
  }
  for (auto& row : counts) {
    for (int c : row) EXPECT_NEAR(c, 1000, 120);
  }
}

// With debug off the function returns false and writes nothing. With it on, a nested record is
// opened one level, indented by four spaces, and a record below that is printed as nope.
TEST_F(CollectionsTest, PrintContent) {
  config()["debug"] = false;
  EXPECT_FALSE(print_content(log(), Value{{"a", 1}}));
  EXPECT_TRUE(lines.empty());

  config()["debug"] = true;
  const Value record = {{"n", 1}, {"s", "t"}, {"sub", {{"deep", {{"x", 1}}}, {"v", true}}}};
  EXPECT_TRUE(print_content(log(), record, {{"colorize", false}}));
  std::string all;
  for (const auto& l : lines) all += l;
  EXPECT_EQ(all, "\nn: 1  <number>\ns: \"t\"  <string>\nsub:\n    deep: nope\n    v: true  <boolean>");
}

}  // namespace
}  // namespace vantrel
