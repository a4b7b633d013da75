// Avatar pictures from codes: which layers stack in which order with which tint,
// and that the committed art holds a picture for every item of the catalogue.
#include "avatar/avatar_view.hpp"

#include <filesystem>
#include <map>

#include "../game_resources.hpp"
#include "../ui/ui_fixture.hpp"
#include "core/log.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// A reference to the shared folders, used both for starting the app and for reading frame files
// directly.
const engine::ResourceFolders& kResources = gameResources();
constexpr engine::Color kUntinted{1, 1, 1, 1};

// Uses the same division by 255 as a palette entry needs to become an engine colour, for example
// 210 becomes about 0.8235.
engine::Color tint(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// A plain copy of what the tests compare, so that expectations need no live display objects.
struct Drawn {
  std::string name;
  engine::Color fill;
  std::vector<Drawn> children;  // a composed layer
};

// Walks the group in child order, which is drawing order with the bottom layer first. A child that
// is itself a group is followed recursively, so a composed mouth shows up as one top-level entry
// with its parts in children.
std::vector<Drawn> drawnLayers(const engine::Group& group) {
  std::vector<Drawn> out;
  for (const auto& child : group.children()) {
    Drawn d{child->name, child->fill, {}};
    if (child->kind() == engine::ObjectKind::Group) d.children = drawnLayers(static_cast<engine::Group&>(*child));
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> names(const std::vector<Drawn>& layers) {
  std::vector<std::string> out;
  for (const auto& l : layers) out.push_back(l.name);
  return out;
}

// The tolerance absorbs rounding in the division by 255. Neighbouring palette steps differ by
// about 0.0039, so two different colours cannot pass as equal.
bool sameColor(const engine::Color& a, const engine::Color& b) {
  return std::abs(a.r - b.r) < 1e-9 && std::abs(a.g - b.g) < 1e-9 && std::abs(a.b - b.b) < 1e-9 &&
         std::abs(a.a - b.a) < 1e-9;
}

// Starts the app before the view is built, because the view takes the display of the running app.
class AvatarViewTest : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5", kResources);
    view.emplace(harness().display(), *services_.log);
  }
  // Optional so that construction can wait until SetUp has started the app. A test that starts the
  // app again needs a view of its own.
  std::optional<AvatarView> view;  // draws in the app of the start
};

// Drawing order differs from the order of the groups in a code: the background is the last group
// but the bottom layer, and hair comes after the face. Item numbers shift too where the first item
// is none: hairstyle 12 is long_hair_2 and glasses 5 is glasses_4.
TEST_F(AvatarViewTest, StacksTheLayersBottomToTopWithTheirTints) {
  struct Case {
    const char* what;
    const char* code;
    std::vector<std::pair<std::string, engine::Color>> layers;  // top level, bottom first
  };
  // In the second case skin colour 2 gives the nose and eyebrows their tone, although their own
  // groups say 7 and 4. Facial hair likewise takes hairstyle colour 2 and not its own 6. The eyes
  // stay untinted because item 6 is a notcolored one, so its colour 3 has no effect.
  const Case cases[] = {
      {"basic avatar: the optional categories at none draw nothing",
       "1;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5",
       {{"background", tint(238, 89, 47)},
        {"avatar_body", tint(210, 151, 90)},
        {"clothes7", kUntinted},
        {"mouth_1", tint(88, 47, 12)},
        {"nose_2", tint(88, 47, 12)},
        {"eyes_1", tint(28, 76, 43)},
        {"short_hair_1", tint(244, 204, 82)}}},
      {"every category, a composed mouth and eyes drawn in their own colours",
       "1;1,2;12,2;8,5;3,7;6,3;3,4;4,6;2,1;5,1;4,1;21,1;1,12",
       {{"background", tint(110, 56, 174)},
        {"avatar_body", tint(240, 211, 181)},
        {"clothes21", kUntinted},
        {"mouth_8_composed", kUntinted},
        {"nose_3", tint(101, 64, 32)},
        {"eyes_6", kUntinted},
        {"eyebrows_2", tint(101, 64, 32)},
        {"faceextras_1", kUntinted},
        {"facialhair_3", tint(35, 31, 32)},
        {"long_hair_2", tint(35, 31, 32)},
        {"glasses_4", kUntinted},
        {"accessory_3", kUntinted}}},
      {"the last item and colour of every category",
       "1;1,7;21,13;11,7;11,7;6,6;6,7;7,13;7,1;6,1;13,1;21,1;1,12",
       {{"background", tint(110, 56, 174)},
        {"avatar_body", tint(175, 191, 191)},
        {"clothes21", kUntinted},
        {"mouth_11_composed", kUntinted},
        {"nose_11", tint(95, 127, 127)},
        {"eyes_6", kUntinted},
        {"eyebrows_5", tint(95, 127, 127)},
        {"faceextras_6", kUntinted},
        {"facialhair_6", tint(77, 170, 118)},
        {"long_hair_11", tint(77, 170, 118)},
        {"glasses_5", kUntinted},
        {"accessory_12", kUntinted}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto group = view->getAvatarFromCode(c.code, 1);
    ASSERT_TRUE(group);
    const auto drawn = drawnLayers(*group);
    // The sizes must match before the loop, which indexes the expected layers by the position of
    // the drawn ones.
    ASSERT_EQ(drawn.size(), c.layers.size()) << ::testing::PrintToString(names(drawn));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].name, c.layers[i].first) << "layer " << i;
      EXPECT_TRUE(sameColor(drawn[i].fill, c.layers[i].second)) << drawn[i].name;
    }
    // avatar_bg is replaced with each picture, so this has to be checked before the next case
    // builds another group.
    EXPECT_EQ(view->avatar_bg.get(), group->childAt(0).get()) << "the background of the last picture";
    // Each call adds a new group to the stage. Removing it keeps the cases from piling up there.
    group->removeSelf();
  }
}

// The composed group itself stays white in the cases above; the tint sits on the outline inside
// it. The fill is drawn second, over the outline, and must keep its own colours.
TEST_F(AvatarViewTest, AComposedMouthTintsItsOutlineButNotItsFillAbove) {
  auto group = view->getAvatarFromCode("1;1,4;1,1;8,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1", 1);
  ASSERT_TRUE(group);
  const auto drawn = drawnLayers(*group);
  // Six layers remain of twelve categories, because item 1 is none for hairstyle, eyebrows, facial
  // hair, face extras, glasses and accessories.
  ASSERT_EQ(names(drawn), (std::vector<std::string>{"background", "avatar_body", "clothes1", "mouth_8_composed",
                                                    "nose_1", "eyes_1"}));
  const auto& mouth = drawn[3].children;
  ASSERT_EQ(names(mouth), (std::vector<std::string>{"mouth_8", "mouth_8_fill"}));
  EXPECT_TRUE(sameColor(mouth[0].fill, tint(45, 23, 7))) << "the feature tone of skin colour 4";
  EXPECT_TRUE(sameColor(mouth[1].fill, kUntinted));
}

TEST_F(AvatarViewTest, FeatureTintsFollowTheSkinNotTheirOwnColours) {
  const std::string base = "1;1,2;2,3;4,1;5,1;2,1;2,1;2,1;1,1;1,1;1,1;7,1;1,1";
  // Collects the tints by layer name without drawing anything. The map sorts by name, so it says
  // nothing about stacking order. An empty optional marks a layer without a tint.
  auto tints = [this](const std::string& code) {
    std::map<std::string, std::optional<AvatarColor>> out;
    for (const auto& layer : view->layersOf(code)) out[layer.name] = layer.tint;
    return out;
  };
  const auto before = tints(base);
  ASSERT_FALSE(before.empty());
  // The colour positions of mouth, nose, eyebrows and facial hair are not used.
  for (const char* other :
       {"1;1,2;2,3;4,6;5,1;2,1;2,1;2,1;1,1;1,1;1,1;7,1;1,1", "1;1,2;2,3;4,1;5,7;2,1;2,1;2,1;1,1;1,1;1,1;7,1;1,1",
        "1;1,2;2,3;4,1;5,1;2,1;2,5;2,1;1,1;1,1;1,1;7,1;1,1", "1;1,2;2,3;4,1;5,1;2,1;2,1;2,9;1,1;1,1;1,1;7,1;1,1"}) {
    EXPECT_EQ(tints(other), before) << other;
  }
  // Another skin colour changes the body and the three feature layers, nothing else.
  const auto after = tints("1;1,6;2,3;4,1;5,1;2,1;2,1;2,1;1,1;1,1;1,1;7,1;1,1");
  std::vector<std::string> changed;
  // The items are the same in both codes, so each name is present in the earlier map; at would
  // throw if a layer had appeared or been renamed.
  for (const auto& [name, t] : after)
    if (before.at(name) != t) changed.push_back(name);
  // Alphabetical, as the map yields them. Facial hair is absent from the list because it follows
  // the hairstyle, which still has colour 3.
  EXPECT_EQ(changed, (std::vector<std::string>{"avatar_body", "eyebrows_1", "mouth_4", "nose_5"}));
  EXPECT_EQ(after.at("avatar_body"), (AvatarColor{86, 187, 100}));
  EXPECT_EQ(after.at("mouth_4"), (AvatarColor{0, 140, 67}));
  EXPECT_EQ(after.at("facialhair_1"), (AvatarColor{59, 36, 22})) << "the hairstyle's colour";
}

// The scale is set on each layer and not on the group, so a layer still reports its full width
// while its scale is 0.5. Centred on 0, the scaled picture of 190 runs from -95 to 95.
TEST_F(AvatarViewTest, LayersAreCentredAndScaled) {
  auto group = view->getAvatarFromCode("1;1,1;2,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1", 0.5);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->parent(), &harness().stage()) << "a new group on the stage";
  for (const auto& layer : group->children()) {
    SCOPED_TRACE(layer->name);
    EXPECT_EQ(layer->x, 0);
    EXPECT_EQ(layer->y, 0);
    EXPECT_EQ(layer->xScale, 0.5);
    EXPECT_EQ(layer->yScale, 0.5);
    EXPECT_EQ(layer->width(), AvatarView::kWidth);
  }
  const auto bounds = group->contentBounds();
  EXPECT_NEAR(bounds.xMax - bounds.xMin, 190, 1e-6);
  EXPECT_NEAR(bounds.xMin, -95, 1e-6);
}

// The codes fail in different ways: empty, too few groups, skin colour 8 of 7, and plain text.
// Comparing the child count shows that no empty group is left behind on the stage.
TEST_F(AvatarViewTest, AnInvalidCodeBuildsNothing) {
  const std::size_t before = harness().stage().numChildren();
  for (const char* code : {"", "1;1,1", "1;1,8;2,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1", "garbage"}) {
    EXPECT_TRUE(view->layersOf(code).empty()) << code;
    EXPECT_FALSE(view->getAvatarFromCode(code)) << code;
  }
  EXPECT_EQ(harness().stage().numChildren(), before);
}

// A valid code still returns a group when pictures are absent, so callers cannot take a non-null
// result as proof that something is visible. The log line is what reports the gap.
TEST_F(AvatarViewTest, AMissingPictureLeavesOnlyItsLayerOut) {
  start("iphone5");  // the harness's own resource folder holds no avatar art
  AvatarView bare(harness().display(), *services_.log);
  auto group = bare.getAvatarFromCode("1;1,1;2,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1;1,1");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->numChildren(), 0u);
  EXPECT_GE(linesWith({"Missing avatar picture", "avatar_body@2x.png"}), 1u);
}

TEST_F(AvatarViewTest, EveryItemOfTheCatalogueHasItsPicture) {
  // One avatar per item position: each category's item i, the first item elsewhere.
  const auto& catalogue = view->avatar_model.getElements();
  for (std::size_t pos = 0; pos < catalogue.size(); ++pos) {
    for (int item = 1; item <= catalogue[pos].elementCount(); ++item) {
      AvatarList list;
      // Colour 1 exists for each category, tinted or not, so the code stays valid whichever item
      // is being tried.
      for (std::size_t p = 0; p < catalogue.size(); ++p) list.push_back({catalogue[p].id, p == pos ? item : 1, 1});
      const std::string code = view->avatar_model.getCodeFromList(list);
      // An item called none yields no layer of its own, so for it the loop just checks the layers
      // of the other categories.
      for (const auto& layer : view->layersOf(code)) {
        EXPECT_TRUE(harness().app().files().exists(layer.path))
            << catalogue[pos].elements[item - 1] << ": " << layer.path;
        // The high-resolution variant the phones load.
        EXPECT_TRUE(
            harness().display().resolveSuffixed(layer.path, engine::Folder::Resource).value_or("").find("@2x@2x.png") !=
            std::string::npos)
            << layer.path;
      }
    }
  }
}

// A stem is the item name without the leading preview_ and without a trailing _composed or
// _notcolored, so preview_eyes_6_notcolored gives eyes_6.
TEST(AvatarViewStems, ItemNamesGiveTheirPictureStems) {
  const std::pair<const char*, const char*> cases[] = {
      {"preview_clothes7", "clothes7"},         {"preview_mouth_8_composed", "mouth_8"},
      {"preview_mouth_2", "mouth_2"},           {"preview_nose_3", "nose_3"},
      {"preview_eyes_6_notcolored", "eyes_6"},  {"preview_eyebrows_1", "eyebrows_1"},
      {"preview_faceextras_6", "faceextras_6"}, {"preview_facialhair_2", "facialhair_2"},
      {"preview_short_hair_9", "short_hair_9"}, {"preview_long_hair_11", "long_hair_11"},
      {"preview_glasses_5", "glasses_5"},       {"preview_accessory_12", "accessory_12"},
  };
  for (const auto& [item, stem] : cases) EXPECT_EQ(AvatarView::stemOf(item), stem) << item;
}

TEST(AvatarFrames, EachDeviceClassReadsItsFile) {
  // Both iPad profiles share one file, while each of the other profiles here has its own.
  const std::pair<const char*, const char*> cases[] = {{"iphone5", "conf_iphone5.json"},
                                                       {"iphone", "conf_iphone.json"},
                                                       {"ipad", "conf_ipad.json"},
                                                       {"ipad-tall", "conf_ipad.json"},
                                                       {"android-long", "conf_android_long.json"},
                                                       {"android-large", "conf_android_large.json"}};
  const engine::Files files(kResources, fs::temp_directory_path(), fs::temp_directory_path());
  engine::VirtualClock clock;
  engine::Loop loop(clock);
  const Value config = Value::object();
  // The log lines are dropped. Clock, loop and config are declared earlier and so outlive the log
  // that is built from them.
  Log log(config, loop, [](const std::string&) {});
  for (const auto& [device, file] : cases) {
    const auto profile = engine::findDeviceProfile(device);
    ASSERT_TRUE(profile) << device;
    EXPECT_EQ(avatarFiles::frameFileName(*profile), file) << device;
    const double scale = avatarFiles::editorScale(avatarFiles::loadFrames(files, *profile, log));
    EXPECT_GT(scale, 0) << device;
    // One is also the fallback for an unreadable file, so a positive scale alone would not prove
    // that the file was found and understood.
    EXPECT_NE(scale, 1) << device << ": the committed file gives the editor's scale";
  }
}

// A missing record, a missing scale and a scale of the wrong type all fall back to 1, and a real
// number such as 0.4 is taken as it is. A file that cannot be found loads as an empty object,
// which the first check here turns into the same fallback.
TEST(AvatarFrames, AMissingOrBrokenFileKeepsScaleOne) {
  EXPECT_EQ(avatarFiles::editorScale(Value::object()), 1);
  EXPECT_EQ(avatarFiles::editorScale(Value::parse(R"({"scripts.avatar.mp_choose_avatar": {"ui": {}}})")), 1);
  EXPECT_EQ(avatarFiles::editorScale(Value::parse(R"({"scripts.avatar.mp_choose_avatar": {"ui": {"scale": "x"}}})")),
            1);
  EXPECT_EQ(avatarFiles::editorScale(Value::parse(R"({"scripts.avatar.mp_choose_avatar": {"ui": {"scale": 0.4}}})")),
            0.4);
  const engine::Files empty(fs::temp_directory_path() / "no-such-folder", fs::temp_directory_path(),
                            fs::temp_directory_path());
  engine::VirtualClock clock;
  engine::Loop loop(clock);
  const Value config = Value::object();
  Log log(config, loop, [](const std::string&) {});
  EXPECT_EQ(avatarFiles::loadFrames(empty, *engine::findDeviceProfile("iphone5"), log), Value::object());
}

}  // namespace
}  // namespace vantrel::testing
