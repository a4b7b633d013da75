/*
 * Checks number formatting, interpolation, generated ids, JSON files, file lookups, the scene
 * registry, colour transitions and image upload. Most tests use the fixture's services: files_ for
 * storage, http_ which records requests, and lines which collects the log. advance() moves time in
 * milliseconds, and dated ids, transitions and HTTP answers all wait on it. Random helpers are
 * drawn many times, so that each possible outcome is expected to turn up.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "core/ids.hpp"
#include "core/numbers.hpp"
#include "core/text_source.hpp"
#include "core/utils.hpp"
#include "core_fixture.hpp"
#include "engine/display/shapes.hpp"

namespace vantrel {
namespace {

using UtilsTest = testing::CoreFixture;

// Shape of a text: 'x' a hex digit, 'y' one of 8 9 a b, 'a' a letter a-z, '9' a digit; others literal.
bool hasShape(const std::string& text, const std::string& shape) {
  // Equal lengths make shape[i] valid for every index of the text.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Uppercase hex digits do not count, so ids have to be lowercase.
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    bool ok = false;
    switch (shape[i]) {
      case 'x':
        ok = hex;
        break;
      case 'y':
        ok = c == '8' || c == '9' || c == 'a' || c == 'b';
        break;
      case 'a':
        ok = c >= 'a' && c <= 'z';
        break;
      // Other digits in a shape are literal, but a 9 accepts any digit, also where it comes from a
      // number turned into text.
      case '9':
        ok = c >= '0' && c <= '9';
        break;
      default:
        ok = c == shape[i];
    }
    if (!ok) return false;
  }
  return true;
}

// Knows one key, which lets a test see that the separator comes from the text source when the
// caller passes none.
class Separator : public TextSource {
 public:
  std::optional<std::string> find(const std::string& key) const override {
    if (key == "numbers_separator") return "\xc2\xa0";  // no-break space
    return std::nullopt;
  }
};

TEST_F(UtilsTest, SpaceNumber) {
  struct Case {
    Value value;
    const char* separator;
    const char* expected;
  } cases[] = {
      {1234567, " ", "1 234 567"},
      {123456, " ", "123 456"},
      {12, " ", "12"},
      {123, ",", "123"},
      {1, " ", "1"},
      {1000, ".", "1.000"},
      {"98765", " ", "98 765"},
      {0, " ", "0"},
      {-1234, " ", "-1 234"},
      {-123, " ", "-123"},
      {1234.5, " ", "1 234.5"},
      {"", " ", ""},
  };
  // Groups of three are counted from the right over the whole part only: 1234.5 gives "1 234.5".
  // The sign is no digit, so -123 gets no separator after the minus. Numbers given as text are
  // grouped alike, and an empty text stays empty.
  for (const Case& c : cases) EXPECT_EQ(spaceNumber(c.value, nullptr, c.separator), c.expected) << c.value.dump();

  EXPECT_EQ(spaceNumber(1234, nullptr), "1numbers_separator234");  // no dictionary yet: the key itself
  Separator words;
  // The literal is split because a hex escape takes in all hex digits that follow it; joined,
  // "\xa0234" would be read as one escape.
  EXPECT_EQ(spaceNumber(1234, &words),
            "1\xc2\xa0"
            "234");
}

TEST(Numbers, Lerp) {
  // Very near either end the result is the end value itself: 0.995 gives 10 and not 9.95, and
  // 0.005 gives 0 and not 0.05.
  EXPECT_EQ(lerp(0, 10, 0.995), 10);
  EXPECT_EQ(lerp(0, 10, 0.005), 0);
  EXPECT_EQ(lerp(0, 10, 0.5), 5);
  EXPECT_EQ(lerp(0, 10, 1), 10);
  EXPECT_EQ(lerp(2, 4, 0), 2);
  // Each channel is interpolated separately. These values are exact in binary, so plain equality
  // holds.
  const engine::Color c = lerpColor({0, 0, 0, 1}, {1, 0.5, 1, 1}, 0.5);
  EXPECT_EQ(c, (engine::Color{0.5, 0.25, 0.5, 1}));
  EXPECT_EQ(percentageToDegrees(50), 180);
  EXPECT_EQ(distPoints({0, 0}, {3, 4}), 5);
}

TEST(Numbers, AddImageSuffix) {
  EXPECT_EQ(addImageSuffix("a/b.png", "_iPad"), "a/b_iPad.png");
  EXPECT_EQ(addImageSuffix("cover.jpg", "_iPad"), "cover_iPad.jpg");
  // The suffix goes before the last four bytes, which is where ".png" starts. A shorter name gets
  // it in front.
  EXPECT_EQ(addImageSuffix("ab", "@2x"), "@2xab");
  // Never inside a character: the suffix goes before the whole "é".
  EXPECT_EQ(addImageSuffix("caf\xc3\xa9xyz", "_s"), "caf_s\xc3\xa9xyz");
}

TEST_F(UtilsTest, IdShapes) {
  std::set<char> variants;
  for (int i = 0; i < 200; ++i) {
    const std::string id = uuid(services_.random);
    // Fatal, because id[14] and id[19] are read below.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(hasShape(id, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx")) << id;
    EXPECT_EQ(id[14], '4');
    // Position 19 is the 'y' of the shape: 8 + 1 + 4 + 1 + 4 + 1 characters come before it.
    variants.insert(id[19]);
  }
  EXPECT_EQ(variants.size(), 4u);  // 8, 9, a and b all occur
  EXPECT_NE(uuid(services_.random), uuid(services_.random));

  // Ten random letters, then the wall time in seconds. Moving on by 2000 ms therefore adds 2 to
  // the number.
  const std::string g = guid(services_.random, wall_.now());
  EXPECT_TRUE(hasShape(g, "aaaaaaaaaa" + std::to_string(kEpoch))) << g;
  advance(2000);
  EXPECT_EQ(guid(services_.random, wall_.now()).substr(10), std::to_string(kEpoch + 2));
}

TEST_F(UtilsTest, SmallHelpers) {
  EXPECT_EQ(parsePointer("_User", "abc"), (Value{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "abc"}}));
  const Value list = {"x", "y", "z"};
  std::set<std::string> seen;
  // A hundred draws from three entries make it practically certain that each one is seen, the
  // first and last included.
  for (int i = 0; i < 100; ++i) seen.insert(randomElem(list, services_.random).get<std::string>());
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(randomElem(Value::array(), services_.random).is_null());
  // Without a text source the key in "text" comes back as it is; a value lacking that field gives
  // an empty text.
  EXPECT_EQ(getText(nullptr, Value{{"text", "play"}}), "play");
  EXPECT_EQ(getText(nullptr, Value{{"x", 1}}), "");
}

TEST_F(UtilsTest, JsonFiles) {
  EXPECT_FALSE(loadJSON(files_, "missing.json"));
  ASSERT_TRUE(files_.write("empty.json", "{}"));
  // "{}" is valid JSON but has only 2 bytes, so it reads the same as a missing file.
  EXPECT_FALSE(loadJSON(files_, "empty.json"));  // under 5 bytes
  ASSERT_TRUE(files_.write("bad.json", "{\"a\": "));
  EXPECT_FALSE(loadJSON(files_, "bad.json"));

  const Value v = {{"name", "Zoé"}, {"n", 3}};
  EXPECT_TRUE(saveJSON(files_, v, "player_profile.json"));
  EXPECT_EQ(loadJSON(files_, "player_profile.json"), v);
  // The folder has to be given again when loading, as it is not remembered from the save.
  EXPECT_TRUE(saveJSON(files_, v, "p.json", engine::Folder::Temporary));
  EXPECT_EQ(loadJSON(files_, "p.json", engine::Folder::Temporary), v);
  // A path that climbs out of its folder is refused and reported as false.
  EXPECT_FALSE(saveJSON(files_, v, "../escape.json"));

  removeFile(files_, "player_profile.json");
  EXPECT_FALSE(loadJSON(files_, "player_profile.json"));
  removeFile(files_, "player_profile.json");  // missing: no error
}

TEST_F(UtilsTest, FileExists) {
  writeResource("assets/a.png", "png");
  EXPECT_TRUE(fileExists(files_, config(), "assets/a.png"));
  EXPECT_FALSE(fileExists(files_, config(), "assets/b.png"));
  EXPECT_FALSE(fileExists(files_, config(), "assets"));  // a folder is no file
  EXPECT_FALSE(fileExists(files_, config(), "../x.png"));
  // Apple devices take resource images as present without opening them.
  config()["apple"] = true;
  // The same file was absent a few lines above, so this answer rests on the name alone.
  EXPECT_TRUE(fileExists(files_, config(), "assets/b.png"));
  EXPECT_TRUE(fileExists(files_, config(), "assets/b.jpg"));
  // The shortcut needs an image extension and a resource path: a bare "png", a JSON file and a
  // file in Documents are all really looked up.
  EXPECT_FALSE(fileExists(files_, config(), "png"));
  EXPECT_FALSE(fileExists(files_, config(), "assets/b.json"));
  EXPECT_FALSE(fileExists(files_, config(), "b.png", engine::Folder::Documents));
}

TEST_F(UtilsTest, SceneRegistry) {
  writeResource("data/scenes.json", R"({"home": "scripts.scenes.home"})");
  Utils utils(loop_, files_, log());
  EXPECT_EQ(utils.sceneNames["home"], "scripts.scenes.home");
  EXPECT_FALSE(utils.refreshing);
  // Cleared so that the count below covers the broken file alone.
  lines.clear();
  writeResource("data/scenes.json", "{broken");
  Utils broken(loop_, files_, log());
  // Broken JSON leaves an empty registry and one log line; the constructor does not throw.
  EXPECT_TRUE(broken.sceneNames.empty());
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(UtilsTest, ColorTransitions) {
  std::shared_ptr<engine::DisplayObject> rect = engine::Rect::create(10, 10);
  std::shared_ptr<engine::DisplayObject> gone = engine::Rect::create(10, 10);
  int ended = 0;
  services_.utils->colors.transitionColor(rect, {0, 0, 0, 1}, {1, 1, 1, 1}, 1000, [&] { ++ended; });
  services_.utils->colors.transitionColor(gone, {0, 0, 0, 1}, {1, 1, 1, 1}, 1000, [&] { ++ended; });
  // Frees the rectangle, since the transition must not keep its target alive.
  gone.reset();
  advance(500);
  // Half of the 1000 ms has passed; the tolerance allows for the last frame falling slightly off
  // 500.
  EXPECT_NEAR(rect->fill.r, 0.5, 0.02);
  EXPECT_EQ(services_.utils->colors.active(), 1u);  // the freed object's entry is dropped
  advance(600);
  // Only the living object's callback ran; the one for the freed object is never called.
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(rect->fill, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(services_.utils->colors.active(), 0u);
}

TEST_F(UtilsTest, UploadImageSendsTheBytesAndNoParameters) {
  ASSERT_TRUE(files_.write("shot.png", "PNGDATA", engine::Folder::Temporary));
  http_.respond("POST", "http://upload.test/photos", 200, "{}");
  int answers = 0;
  uploadImage(files_, http_, log(), "shot.png", engine::Folder::Temporary, "http://upload.test/photos",
              [&](const engine::HttpResponse& r) { answers += r.status == 200; }, {{"access_token", "tok-secret"}});
  advance(20);
  EXPECT_EQ(answers, 1);
  ASSERT_EQ(http_.requests().size(), 1u);
  // The body is exactly the file's bytes, so the access token is not in it, and the loop below
  // checks that the log lacks it too.
  EXPECT_EQ(http_.requests()[0].body, "PNGDATA");
  EXPECT_EQ(http_.requests()[0].headers.at("Content-Type"), "multipart/form-data");
  for (const auto& line : lines) EXPECT_EQ(line.find("tok-secret"), std::string::npos);
  // A file that does not exist sends no request, so the count stays at 1.
  uploadImage(files_, http_, log(), "none.png", engine::Folder::Temporary, "http://upload.test/photos", nullptr);
  EXPECT_EQ(http_.requests().size(), 1u);
}

}  // namespace
}  // namespace vantrel
