/*
 * Checks the text dictionary with its language fallbacks, the font name tables, and the functions
 * that shrink or shorten text to fit a width. Dictionary tests run on small resource files written
 * by their fixture, while the key comparison reads the real string files of the source tree.
 * Fitting tests measure with installed fonts, so they mostly compare widths with each other
 * instead of expecting fixed numbers. Several tests change config() after building an object and
 * expect that object to follow the new flags.
 */
#include <filesystem>

#include "core/custom_text.hpp"
#include "core/dictionary.hpp"
#include "core/font_distributor.hpp"
#include "core/utf8.hpp"
#include "core_fixture.hpp"
#include "engine/display/fonts.hpp"
#include "engine/io/json.hpp"

namespace vantrel {
namespace {

class DictionaryTest : public testing::CoreFixture {
 protected:
  // "shared" stands in both English files with different texts, so a lookup shows which file wins.
  // French has strings but no achievements, and its "nested" holds another key than the English
  // one.
  DictionaryTest() {
    writeResource("data/strings/strings_en.json",
                  R"({"hello": "Hello", "shared": "from strings", "nested": {"a": "A"}})");
    writeResource("data/strings/achievements_en.json", R"({"ach_title": "Trotter", "shared": "from achievements"})");
    writeResource("data/strings/strings_fr.json", R"({"hello": "Bonjour", "nested": {"b": "B"}})");
    writeResource("data/strings/strings_de.json", R"({"hello": "Hal)");  // broken
  }
};

TEST_F(DictionaryTest, EachKindFallsBackToTheDefaultLanguageOnItsOwn) {
  const Dictionary fr(files_, config(), "fr");
  EXPECT_EQ(fr.getText("hello"), "Bonjour");
  EXPECT_EQ(fr.getText("ach_title"), "Trotter") << "no French achievements file: English ones";
  EXPECT_EQ(fr.getText("shared"), "from achievements");
  // An object comes back as its JSON text. The English "a" is absent, so nested objects are not
  // merged across languages.
  EXPECT_EQ(fr.getText("nested"), R"({"b":"B"})");

  const Dictionary en(files_, config(), "en");
  EXPECT_EQ(en.getText("shared"), "from achievements") << "achievements win over strings";
  EXPECT_EQ(en.getText("hello"), "Hello");

  // "jp" has no file at all and "de" has one that does not parse; both must end at the English
  // text.
  for (const std::string lang : {"jp", "de", ""}) {
    SCOPED_TRACE(lang);
    const Dictionary other(files_, config(), lang);
    EXPECT_EQ(other.getText("hello"), "Hello") << "missing or broken files count as absent";
  }
}

TEST_F(DictionaryTest, MissingKeysShowThemselves) {
  const Dictionary en(files_, config(), "en");
  struct Case {
    Value key;
    std::string want;
  };
  // Keys are JSON values. 0 and null mean no text, while 7 becomes the key "7", which is missing
  // and so shows itself.
  for (const Case& c : std::vector<Case>{
           {"hello", "Hello"}, {"no_such_key", "no_such_key"}, {0, ""}, {nullptr, ""}, {7, "7"}, {"", ""}}) {
    SCOPED_TRACE(c.key.dump());
    EXPECT_EQ(en.getText(c.key), c.want);
  }
  // find() reports a missing key as nullopt, where getText() would echo the key, so callers with
  // their own fallback can tell the two apart.
  EXPECT_EQ(en.find("hello"), "Hello");
  EXPECT_EQ(en.find("no_such_key"), std::nullopt);
}

TEST_F(DictionaryTest, TestModes) {
  const Dictionary en(files_, config(), "en");
  // The dictionary already exists here, so the flag has to be read at each lookup. It also
  // overrides key 0, which otherwise gives an empty text.
  config()["troll"] = true;
  for (const Value& key : {Value("hello"), Value(0), Value("missing")}) EXPECT_EQ(en.getText(key), "swag");
  // Switched off so that the expectations below see the other mode alone.
  config()["troll"] = false;

  config()["jap"] = true;
  const std::string& paragraph = Dictionary::japaneseParagraph();
  ASSERT_EQ(paragraph.size(), 567u);
  EXPECT_EQ(en.getText("abc"), paragraph.substr(0, 3)) << "three bytes: the first character";
  // The result is a prefix of the paragraph no longer in bytes than the normal text. With 5 bytes
  // allowed, a second three-byte character would end at byte 6, so only the first 3 bytes remain.
  EXPECT_EQ(en.getText("Hello").size(), 3u) << "five bytes, cut back to a whole character";
  // A text longer than the paragraph gets it once, without repetition.
  EXPECT_EQ(en.getText(std::string(600, 'x')), paragraph);
  EXPECT_EQ(en.getText(0), "");
}

TEST_F(DictionaryTest, ManageSpecialChar) {
  // Plain letters become lowercase. Capital É, È and Ë lose their accent too, while Ï, Î, Ô, Ö and
  // Ç keep it; À and the already lowercase é stay as they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ÉCOLE", "ecole"}, {"Été", "eté"}, {"À", "À"}, {"ÈËÏÎÔÖÇ", "eeïîôöç"}, {"Côte d'Ivoire", "côte d'ivoire"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Dictionary::manageSpecialChar(in), out) << in;
}

TEST(GameTexts, BothLanguagesHoldTheSameKeys) {
  const auto en = engine::readJsonFile(VANTREL_SOURCE_DIR "/res/data/strings/strings_en.json");
  const auto fr = engine::readJsonFile(VANTREL_SOURCE_DIR "/res/data/strings/strings_fr.json");
  ASSERT_TRUE(en && fr);
  // The two loops below would not notice a key absent from both files, so these are asked for by
  // name. Checking English is enough, as the first loop carries the result over to French.
  for (const char* key : {"force_update", "update_button", "error_no_internet", "popup_ok", "numbers_separator"}) {
    EXPECT_TRUE(en->contains(key)) << key;
  }
  for (const auto& [key, text] : en->items()) EXPECT_TRUE(fr->contains(key)) << key;
  for (const auto& [key, text] : fr->items()) EXPECT_TRUE(en->contains(key)) << key;
}

class FontsTest : public testing::CoreFixture {};

TEST_F(FontsTest, FontNamesPerPlatform) {
  // Must be off here, since the simulator flag replaces every name asked for below with Arial.
  config()["simulator"] = false;
  const FontDistributor ipad("iPad", config());
  const FontDistributor phone("Nexus 5", config());
  EXPECT_EQ(ipad.device(), "apple");
  EXPECT_EQ(phone.device(), "android");
  config()["android"] = false;
  EXPECT_EQ(ipad.getFont("cb"), "AvenirNextCondensed-Bold");
  EXPECT_EQ(ipad.getFont("prem"), "AvenirNext-Bold");
  config()["android"] = true;
  EXPECT_EQ(phone.getFont("cb"), "futuracb");
  EXPECT_EQ(phone.getFont("prem"), "Montserrat-Bold");
  EXPECT_EQ(phone.getFont("h"), "Montserrat-Light");
  // The same object gave Montserrat names just above, so the flag is read on each call and not at
  // construction.
  config()["simulator"] = true;
  for (const char* key : {"cb", "m", "h", "b", "prem"}) EXPECT_EQ(phone.getFont(key), "Arial");
}

TEST_F(FontsTest, EveryFontNameHasAnInstalledFile) {
  const FontDistributor fd("iPhone", config());
  // Each key carries an Android and an Apple name, and both are checked whatever the platform
  // flags say.
  for (const auto& [key, names] : fd.fonts()) {
    for (const std::string& name : {names.android, names.apple}) {
      // Fatal on purpose of order: at() on the next line throws for a name that is not in the map.
      ASSERT_TRUE(FontDistributor::fontFiles().count(name)) << name;
      EXPECT_TRUE(std::filesystem::is_regular_file(FontDistributor::fontFiles().at(name))) << name;
    }
  }
}

// Text fitting, measured with the real installed fonts.
class TextFittingTest : public testing::CoreFixture {
 protected:
  TextFittingTest() { FontDistributor::installFonts(fonts_); }
  const std::string font = "Montserrat-Bold";
  double width(const std::string& text, double size = 14) { return customText::measure(measure_, text, font, size); }

  engine::FontRegistry fonts_;
  // Built from fonts_, which therefore has to stay declared before it.
  const customText::TextMeasure measure_{fonts_};
};

TEST_F(TextFittingTest, MeasuresWithARealFont) {
  EXPECT_GT(width("Hello"), 20);
  // Twice the size should give nearly twice the width; 1.8 leaves room for widths that do not
  // scale exactly.
  EXPECT_GT(width("Hello", 28), width("Hello", 14) * 1.8);
  EXPECT_GT(width("WWWW"), width("iiii"));
  EXPECT_LT(customText::measure(measure_, "Hello", "Montserrat-Light", 14), width("Hello"));
}

TEST_F(TextFittingTest, FontSize) {
  const std::string text = "Blind test champion";
  EXPECT_EQ(customText::fontSize(measure_, text, font, 1000, 20), 20) << "fits at once";
  EXPECT_EQ(customText::fontSize(measure_, text, font, 5, 20, 12), 12) << "never fits: stops at minSize";
  EXPECT_EQ(customText::fontSize(measure_, text, font, 5, 20), 1) << "no minSize: down to 1";
  // Sizes go down by whole steps from 20, so they pass from 13 to 12 without ever equalling 12.5.
  EXPECT_EQ(customText::fontSize(measure_, text, font, 5, 20, 12.5), 1) << "a minSize off the steps is never met";
  const double fit = customText::fontSize(measure_, text, font, 100, 30, 1);
  EXPECT_LT(fit, 30);
  EXPECT_LE(width(text, fit), 100);
  EXPECT_GT(width(text, fit + 1), 100) << "the largest size that fits";
}

TEST_F(TextFittingTest, ThreeDotsText) {
  const std::string longText = "Wolfgang Amadeus Mozart";
  EXPECT_EQ(customText::threeDotsText(measure_, "Mozart", 1000, font, 14), "Mozart");
  EXPECT_EQ(customText::threeDotsText(measure_, "Mozart", 3, font, 14), "Mozart")
      << "6 bytes or fewer stay whole, no dots";

  const std::string cut = customText::threeDotsText(measure_, longText, 100, font, 14);
  // At least the 6 bytes that are never cut, plus the 3 dots.
  ASSERT_GE(cut.size(), 9u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LE(width(cut), 100);
  const std::string kept = cut.substr(0, cut.size() - 3);
  EXPECT_EQ(longText.rfind(kept, 0), 0u);
  // The text is plain ASCII, so one more byte is one more character. It must overflow what the
  // dots leave of the 100.
  EXPECT_GT(width(longText.substr(0, kept.size() + 1)), 100 - width("...")) << "the longest prefix that fits";

  // The 6-byte minimum goes before the width, so the result can be wider than asked.
  EXPECT_EQ(customText::threeDotsText(measure_, longText, 10, font, 14), "Wolfga")
      << "even 6 bytes and dots do not fit";
}

TEST_F(TextFittingTest, CutsNeverSplitACharacter) {
  const std::string accented = "Éléonore Écrivaine Ébène";  // two-byte letters all along
  const std::string japanese = "音楽は私たちの心を動かす";  // three bytes each
  for (const std::string& text : {accented, japanese}) {
    for (double maxWidth : {10.0, 40.0, 60.0, 90.0, 120.0}) {
      const std::string cut = customText::threeDotsText(measure_, text, maxWidth, font, 14);
      SCOPED_TRACE(cut);
      // Cutting a text at its own full length changes nothing only if its last character is whole.
      EXPECT_EQ(utf8Prefix(cut, cut.size()), cut) << "ends on a character boundary";
      // Narrow widths can give a cut without dots, so they are removed only where present.
      const std::string kept =
          cut.size() >= 3 && cut.substr(cut.size() - 3) == "..." ? cut.substr(0, cut.size() - 3) : cut;
      EXPECT_EQ(text.rfind(kept, 0), 0u);
    }
  }
}

TEST_F(TextFittingTest, DotsPreRefreshSkipsFramesWithoutTheirKeys) {
  const Value frames = Value::array({
      {{"widthDots", 110}, {"font", "b"}, {"fontSize", 14}},
      {{"font", "b"}, {"fontSize", 14}},  // no widthDots: skipped
      {{"widthDots", 1000}, {"font", "b"}, {"fontSize", 14}},
  });
  // Frames and texts pair up by index, and a skipped frame uses up its text. Results close ranks:
  // out[1] comes from the third frame, and the fourth text has no frame.
  const auto out =
      customText::dotsPreRefresh(measure_, frames, {"Wolfgang Amadeus Mozart", "skipped", "Bach", "no frame"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].substr(out[0].size() - 3), "...");
  EXPECT_EQ(out[1], "Bach");
}

TEST_F(TextFittingTest, FontSizeGroupTakesTheSmallestAtMost200) {
  // The frames name font keys; the font map turns "b" into the bold face.
  const FontDistributor fd("iPhone", config());
  // Hides the fixture's member, which has no font map. It points to fd, so fd has to outlive it.
  const customText::TextMeasure measure_{fonts_, &fd};
  const Value frames = Value::array({
      {{"label", "Short"}, {"font", "b"}, {"widthFont", 200}, {"fontSize", 20}},
      {{"label", "A much longer label here"}, {"font", "b"}, {"widthFont", 100}, {"fontSize", 20}},
      {{"label", "ignored"}, {"font", "b"}, {"fontSize", 3}},  // no widthFont
  });
  // The third frame's size of 3 would win if frames without widthFont were counted.
  const double size = customText::fontSizeGroup(measure_, frames);
  EXPECT_LT(size, 20);
  EXPECT_EQ(size, customText::fontSize(measure_, "A much longer label here", "Montserrat-Bold", 100, 20));
  EXPECT_EQ(customText::fontSizeGroup(measure_, Value::array()), 200);
}

}  // namespace
}  // namespace vantrel
