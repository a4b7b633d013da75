/*
 * Checks how layout files become frame lists and how frame records are filled with data. The
 * layout tests start the fixture for a device class, write files into its resources and read the
 * list back through screens(), which resolves keywords and expressions on load. The fill-time
 * tests need no files and call processFrame on a record directly. start() has to come first, since
 * the resource folder and the layout store belong to the app it creates. The parameterised suites
 * compare just the keys named in the expected record, so a case can leave out the others.
 */
#include "ui/layout/screens.hpp"

#include "core/text_source.hpp"

#include <filesystem>

#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

using Store = UiFixture;

// A layout file is a record with its frames under "content", so a bare frame list has to be
// wrapped before it is written.
Value file(Value content) { return Value{{"content", std::move(content)}}; }

// The iphone5 file serves as the base and the android_long file is merged into it frame by frame.
// Frames pair up by _name, and inside a pair the device's keys replace the base's one at a time.
// The base has three frames and the device file adds one unmatched name, which makes four.
TEST_F(Store, DeviceFileMergesByNameAndAppendsNewFrames) {
  start("android-long");
  // The buffer names the device variant of a layout file, so the second writeLayout has to use
  // this exact value to be picked up.
  ASSERT_EQ(config()["buffer"], "android_long");
  writeLayout("home", "iphone5",
              file({{{"_name", "title"}, {"x", 10}, {"y", 20}, {"color", {1, 0, 0}}, {"list", {1, 2, 3}}},
                    {{"x", 1}},
                    {{"_name", "other"}, {"x", 5}}}));
  writeLayout("home", "android_long",
              file({{{"_name", "title"}, {"y", 99}, {"color", {0}}, {"list", {7}}},
                    {{"x", 2}},
                    {{"_name", "only_here"}, {"x", 3}}}));
  Value* frames = screens().getFrameGroup("home");
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 4u);
  const Value& title = (*frames)[0];
  EXPECT_EQ(title["x"], 10);  // kept from the base
  EXPECT_EQ(title["y"], 99);  // the device value
  // Arrays merge by index: [0] over [1, 0, 0] replaces the first entry and keeps the other two.
  EXPECT_EQ(title["color"], Value({0, 0, 0}));
  EXPECT_EQ(title["list"], Value({7, 2, 3}));          // a shorter device list keeps the base's further entries
  EXPECT_EQ((*frames)[1]["x"], 2);                     // unnamed matches the first unnamed
  EXPECT_EQ((*frames)[3]["_name"], "only_here");       // appended, drawn after every base frame
  EXPECT_EQ(frames, screens().getFrameGroup("home"));  // the stored list itself
}

struct ScaleCase {
  const char* device;
  Value base;      // one frame of the base file
  Value expected;  // the keys to check after loading
};

class TabletScaling : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TabletScaling, ScalesNumbersOfTheListedKeys) {
  const ScaleCase& c = GetParam();
  start(c.device);
  writeLayout("s", "iphone5", file({c.base}));
  Value* frames = screens().getFrameGroup("s");
  ASSERT_TRUE(frames);
  for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
    EXPECT_EQ((*frames)[0][it.key()], it.value()) << it.key();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabletScaling,
    ::testing::Values(
        // 15 * 1.7 = 25.5 rounds up; 13 * 1.7 = 22.1
        ScaleCase{"ipad", {{"x", 15}, {"fontSize", 13}}, {{"x", 26}, {"fontSize", 22}}},
        // numeric text is not a number; unlisted keys stay
        ScaleCase{"ipad", {{"x", "15"}, {"alpha", 10}}, {{"x", "15"}, {"alpha", 10}}},
        // nested records scale; tween values are in neither list
        ScaleCase{"ipad",
                  {{"background", {{"w", 10}, {"h", 20}}},
                   {"animations", {{{"startValue", 10}, {"endValue", 20}, {"transition_duration", 100}}}}},
                  {{"background", {{"w", 17}, {"h", 34}, {"_processed", true}}},
                   {"animations", {{{"startValue", 10}, {"endValue", 20}, {"transition_duration", 100}}}}}},
        ScaleCase{"ipad", {{"widthDots", 100}, {"radius", 3}}, {{"widthDots", 170}, {"radius", 5}}},
        // phones are never scaled
        ScaleCase{"iphone5", {{"x", 15}, {"fontSize", 13}}, {{"x", 15}, {"fontSize", 13}}}));

// Scaling touches the base values and not those of the iPad's own file. Both files give x as 15
// and it stays 15; y is found in the base alone, so 10 * 1.7 = 17 shows through.
TEST_F(Store, IpadFileIsUsedAsWritten) {
  start("ipad");
  writeLayout("s", "iphone5", file({{{"_name", "a"}, {"x", 15}, {"y", 10}}}));
  writeLayout("s", "ipad", file({{{"_name", "a"}, {"x", 15}}}));
  Value* frames = screens().getFrameGroup("s");
  ASSERT_TRUE(frames);
  EXPECT_EQ((*frames)[0]["x"], 15);
  EXPECT_EQ((*frames)[0]["y"], 17);
}

struct SymbolCase {
  const char* device;
  Value expected;
};

class Symbols : public UiFixture, public ::testing::WithParamInterface<SymbolCase> {};

TEST_P(Symbols, PerDeviceClass) {
  start(GetParam().device);
  const Value& s = screens().symbols();
  for (auto it = GetParam().expected.begin(); it != GetParam().expected.end(); ++it) {
    EXPECT_EQ(s[it.key()], it.value()) << it.key();
  }
}

// LISTS_START fits half of the width left beside the lists, rounded down: (320 - 290) / 2 = 15,
// (766 - 493) / 2 = 136.5 giving 136, and (768 - 493) / 2 = 137.5 giving 137. SCREEN_MIDDLE_Y
// keeps its fraction, as the 512.5 of the tall iPad shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Symbols,
    ::testing::Values(SymbolCase{"iphone5",
                                 {{"SCREEN_WIDTH", 320},
                                  {"SCREEN_HEIGHT", 568},
                                  {"SCREEN_MIDDLE_Y", 284},
                                  {"SCREEN_MIDDLE_X", 160},
                                  {"TOPBAR_HEIGHT", 44},
                                  {"HOME_TOPBAR_HEIGHT", 77},
                                  {"LEADERBOARD_TOPBAR_HEIGHT", 88},
                                  {"LISTS_WIDTH", 290},
                                  {"LISTS_START", 15},
                                  {"GAME_SCALE", 1},
                                  {"SCREEN_TOP", 0}}},
                      SymbolCase{"iphone", {{"SCREEN_HEIGHT", 480}, {"SCREEN_HALF_HEIGHT", 240}}},
                      SymbolCase{"android-large", {{"SCREEN_BOTTOM", 512}, {"LISTS_START", 15}}},
                      // model iPad at 1024 pixels: content 766 x 1022
                      SymbolCase{"ipad",
                                 {{"SCREEN_WIDTH", 766},
                                  {"SCREEN_MIDDLE_Y", 511},
                                  {"TOPBAR_HEIGHT", 74},
                                  {"HOME_TOPBAR_HEIGHT", 131},
                                  {"LEADERBOARD_TOPBAR_HEIGHT", 150},
                                  {"LISTS_WIDTH", 493},
                                  {"LISTS_START", 136},
                                  {"GAME_SCALE", 1.7}}},
                      SymbolCase{"ipad-tall",
                                 {{"SCREEN_WIDTH", 768}, {"SCREEN_MIDDLE_Y", 512.5}, {"LISTS_START", 137}}}));

// A reference yields the resolved value of the other frame, not its text: c.w is worked out as 320
// - 20 = 300, and :c.w: in e then gives 300. In the same way c.y is b.y + 10 = 110. A nested
// record such as sub is resolved and marked on its own.
TEST_F(Store, KeywordsAndLoadTimeResolution) {
  start("iphone5");
  writeLayout(
      "k", "iphone5",
      file({{{"_name", "b"}, {"y", 100}, {"x", "@SCREEN_MIDDLE_X"}},
            {{"_name", "c"}, {"y", "!{:b.y: + 10}"}, {"w", "!{@SCREEN_WIDTH - 20}"}, {"mail", "a@b.c"}},
            {{"_name", "d"}, {"x", "!{@LISTS_START + 10}"}, {"text", "#{username}"}, {"half", "!{@SCREEN_WIDTH / 2}"}},
            {{"_name", "e"}, {"sub", {{"w", ":c.w:"}}}, {"animations", {{{"startValue", "!{1+1}"}}}}}}));
  Value* f = screens().getFrameGroup("k");
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[0]["x"], 160);  // a value that is only a keyword becomes a number
  EXPECT_EQ((*f)[1]["y"], 110);
  EXPECT_EQ((*f)[1]["w"], 300);
  EXPECT_EQ((*f)[1]["mail"], "a@b.c");  // an at sign before no keyword stays
  EXPECT_EQ((*f)[1]["_processed"], true);
  EXPECT_EQ((*f)[2]["x"], 25);
  EXPECT_EQ((*f)[2]["half"], 160);
  EXPECT_EQ((*f)[2]["text"], "#{username}");  // left for fill time
  // A record that still holds a #{...} placeholder must not carry the mark, because processFrame
  // skips marked records and the placeholder would never be filled.
  EXPECT_FALSE((*f)[2].contains("_processed"));
  EXPECT_EQ((*f)[3]["sub"]["w"], 300);
  EXPECT_EQ((*f)[3]["sub"]["_processed"], true);
  EXPECT_EQ((*f)[3]["animations"][0]["startValue"], "!{1+1}");  // tweens keep their texts until fill
}

// A failed load is not remembered, so a layout that appears later is found on the next call. A
// successful one is kept, so deleting its file afterwards changes nothing.
TEST_F(Store, LoadsOnceAndRetriesAMissingBaseFile) {
  start("iphone5");
  EXPECT_EQ(screens().getFrameGroup("late"), nullptr);
  EXPECT_EQ(screens().findFrame("a", "late"), nullptr);
  writeLayout("late", "iphone5", file({{{"_name", "a"}, {"x", 1}}, {{"_name", "b"}, {"x", 2}}}));
  ASSERT_TRUE(screens().getFrameGroup("late"));  // tried again
  std::filesystem::remove(resources() / Screens::getScreenPath("late", "iphone5"));
  Value* b = screens().findFrame("b", "late");  // still served from the cache
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)["x"], 2);
  // getFrame counts from 1: index 1 is frame a, and 3 is past the end of the two frames and gives
  // null.
  EXPECT_EQ(screens().getFrame(1, "late"), screens().findFrame("a", "late"));
  EXPECT_EQ(screens().getFrame(3, "late"), nullptr);
  // A base file that cannot be parsed gives null, just like a missing one.
  writeResource(Screens::getScreenPath("broken", "iphone5"), "{ not json");
  EXPECT_EQ(screens().getFrameGroup("broken"), nullptr);
}

// The device file breaks off after its first entry and cannot be parsed. Nothing of it is merged,
// and the base stays usable with its one frame.
TEST_F(Store, BrokenDeviceFileLeavesTheBase) {
  start("android-long");
  writeLayout("s", "iphone5", file({{{"_name", "a"}, {"x", 1}}}));
  writeResource(Screens::getScreenPath("s", "android_long"), "[1,");
  Value* f = screens().getFrameGroup("s");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), 1u);
}

TEST_F(Store, CurrentSceneComesFromTheModulePath) {
  start("iphone5");
  // The callback supplies a dotted module path. Its last part, home, picks the layout when
  // findFrame gets no screen name.
  screens().currentSceneModule = [] { return std::string("scripts.scenes.home"); };
  EXPECT_EQ(screens().currentModulePath(), "scripts.scenes.home");
  writeLayout("home", "iphone5", file({{{"_name", "a"}}}));
  EXPECT_TRUE(screens().findFrame("a"));
}

// One call of processFrame: the record before it, the data offered to it and the keys to check
// afterwards.
struct FillCase {
  const char* name;
  Value frame;
  Value data;
  Value expected;
};

class FillTime : public UiFixture, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTime, Substitution) {
  start("iphone5");
  // References such as :b.y: are looked up in this list; the record being filled is not part of
  // it.
  Value frames = Value::array({{{"_name", "b"}, {"y", 100}}});
  // processFrame writes its results into the record, so it gets a copy of the constant test
  // parameter.
  Value record = GetParam().frame;
  processFrame(ui(), record, GetParam().data, frames);
  for (auto it = GetParam().expected.begin(); it != GetParam().expected.end(); ++it) {
    EXPECT_EQ(record[it.key()], it.value()) << it.key();
  }
}

// Placeholders and references are both filled in before a sum is taken: "!{:b.y: + #{d}}" becomes
// 100 + 5 and so 105. A placeholder that is the whole text passes an array through as an array but
// turns the number 12 into the text "12". Text that arrives through data is not evaluated, however
// much it looks like an expression.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillTime,
    ::testing::Values(
        FillCase{"text", {{"text", "Hi #{name}"}}, {{"name", "Ann"}}, {{"text", "Hi Ann"}}},
        FillCase{"number as text", {{"text", "#{score}"}}, {{"score", 12}}, {{"text", "12"}}},
        FillCase{"number in an expression", {{"x", "!{#{score} + 1}"}}, {{"score", 12}}, {{"x", 13}}},
        FillCase{"record", {{"rows", "#{rows}"}}, {{"rows", {1, 2}}}, {{"rows", {1, 2}}}},
        FillCase{"no data: the key", {{"text", "#{missing_key}"}}, Value::object(), {{"text", "missing_key"}}},
        FillCase{"references after data", {{"y", "!{:b.y: + #{d}}"}}, {{"d", 5}}, {{"y", 105}}},
        FillCase{"data is never an expression", {{"text", "#{name}"}}, {{"name", "!{1+1}"}}, {{"text", "!{1+1}"}}},
        FillCase{"deeply nested data stays text",
                 {{"text", "Hi #{name}"}},
                 {{"name", "!{" + std::string(100000, '(') + "}"}},
                 {{"text", "Hi !{" + std::string(100000, '(') + "}"}}},
        FillCase{"processed records are skipped",
                 {{"_processed", true}, {"text", "#{name}"}},
                 {{"name", "Ann"}},
                 {{"text", "#{name}"}}},
        FillCase{"tween values filled, template kept",
                 {{"animations", {{{"startValue", "#{score}"}, {"text_to_display", "#{value} pts"}}}}},
                 {{"score", 40}},
                 {{"animations", {{{"startValue", "40"}, {"text_to_display", "#{value} pts"}}}}}}),
    [](const auto& info) {
      // gtest accepts just letters, digits and underscores in a parameter name, and the names must
      // still differ after the replacement. "no data: the key" turns into no_data__the_key.
      std::string n = info.param.name;
      // std::isalnum is undefined for negative values, which a plain char can hold, hence the
      // cast.
      for (auto& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// A dictionary of two texts.
class Words : public TextSource {
 public:
  std::optional<std::string> find(const std::string& key) const override {
    if (key == "play") return "Play now";
    if (key == "score") return "Score";
    return std::nullopt;
  }
};

// A placeholder is looked up in the data first, then in the dictionary, and ends as its own key.
// #{score} becomes "Score" because the data has no score, while #{points} takes its 7 from the
// data.
TEST_F(Store, MissingDataShowsTheDictionaryText) {
  start("iphone5");
  Words words;
  services_.texts = &words;
  Value record = {{"label", "#{play}"}, {"text", "#{score}: #{points}"}, {"other", "#{nothing}"}};
  processFrame(ui(), record, {{"points", 7}, {"play", false}}, Value::array());
  EXPECT_EQ(record["label"], "Play now");  // false counts as missing
  EXPECT_EQ(record["text"], "Score: 7");
  EXPECT_EQ(record["other"], "nothing");
  // words ends with the test body, before the fixture is torn down, and stop() does not clear this
  // pointer.
  services_.texts = nullptr;
}

// A bad expression gives 0 for its key and one log line. Loading goes on, so the next frame still
// gets its 2.
TEST_F(Store, MalformedExpressionNamesScreenAndFrame) {
  start("iphone5");
  writeLayout("bad", "iphone5", file({{{"_name", "oops"}, {"x", "!{1+}"}}, {{"_name", "fine"}, {"x", "!{1+1}"}}}));
  Value* f = screens().getFrameGroup("bad");
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[0]["x"], 0);
  EXPECT_EQ((*f)[1]["x"], 2);
  EXPECT_EQ(linesWith({"bad / oops", "malformed expression"}), 1u);
}

// p1 has no _group and receives the name of the including frame, while p2 keeps its own. The
// including frame itself changes from layout to group, but a frame whose include is not found is
// left as it was.
TEST_F(Store, IncludeCopiesFramesIntoTheIncludingGroup) {
  start("iphone5");
  writeLayout("part", "iphone5", file({{{"_name", "p1"}}, {{"_name", "p2"}, {"_group", "own"}}}));
  Value frame = {{"_name", "holder"}, {"_type", "layout"}, {"include", "part"}};
  auto copies = screens().sceneFillerLayouts(frame);
  ASSERT_TRUE(copies);
  EXPECT_EQ(frame["_type"], "group");
  EXPECT_EQ((*copies)[0]["_group"], "holder");
  EXPECT_EQ((*copies)[1]["_group"], "own");
  (*copies)[0]["x"] = 5;
  EXPECT_FALSE((*screens().findFrame("p1", "part")).contains("x"));  // deep copies
  Value missing = {{"_type", "layout"}, {"include", "nowhere"}};
  EXPECT_FALSE(screens().sceneFillerLayouts(missing));
  EXPECT_EQ(missing["_type"], "layout");
}

}  // namespace
}  // namespace vantrel::testing
