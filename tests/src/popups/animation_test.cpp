/*
 * Drives Animation against a skeleton with one bone, checking which group it draws into, how time
 * moves the bone and what its deletion leaves behind. The fixture writes the skeleton to two
 * folders with a picture for each, adds a layout with one group, and fills the scene from it. Each
 * test builds its Animation on that filler; those that draw call launch first, then update with a
 * time in milliseconds. DeleteAnims comes last, and what it takes away depends on the config.
 */
#include "ui/anim/animation.hpp"
#include "engine/display/bitmap.hpp"
#include "popup_fixture.hpp"

namespace vantrel::testing {
namespace {

// One bone sliding 100 units right over one second, with one picture.
const char* const kSkeleton = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "dot",
             "attachments": [{"name": "dot", "width": 20, "height": 20}]}],
  "animations": {"slide": {"bones": {"root": {"translate": [
    {"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}}}}
})";

class AnimationTest : public PopupFixture {
 protected:
  void SetUp() override {
    startPopups();
    writeResource("assets/anims/dot/dot.json", kSkeleton);
    writeResource("assets/special/dot.json", kSkeleton);
    for (const char* picture : {"assets/anims/dot/images/dot.png", "assets/special/images/dot.png"}) {
      std::filesystem::create_directories((resources() / picture).parent_path());
      ASSERT_TRUE(engine::Bitmap::blank(20, 20)->savePng((resources() / picture).string()));
    }
    // The 40 and 60 come back in the several-scene test as the place of the animation's own group.
    writeLayout("anim_screen", "iphone5",
                {{"content", {{{"_name", "holder"}, {"_type", "group"}, {"x", 40}, {"y", 60}}}}});
    frames = screens().getFrameGroup("anim_screen");
    ASSERT_NE(frames, nullptr);
    filler = std::make_unique<SceneFiller>(ui(), frames, &harness().stage());
    filler->createElements();
  }
  // Drops the filler while the harness whose stage it was built on still exists.
  void TearDown() override { filler.reset(); }

  Value* frames = nullptr;
  std::unique_ptr<SceneFiller> filler;
};

TEST_F(AnimationTest, IsLoopingUnlessLoopIsFalse) {
  struct Case {
    Value config;
    bool looping;
  };
  // Null and an empty object both leave loop unset, so the default has to hold for either form.
  const Case cases[] = {{Value(), true}, {Value::object(), true}, {{{"loop", true}}, true}, {{{"loop", false}}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(Animation(ui(), filler.get(), "dot", "holder", "slide", c.config).isLooping(), c.looping);
}

TEST_F(AnimationTest, MissingSkeletonDrawsNothing) {
  // A severalScene animation draws into a group other than the holder, so the stage is counted as
  // well: a failed launch must not leave such a group there.
  const std::size_t before = harness().stage().numChildren();
  for (const Value& config : {Value(), Value{{"severalScene", true}}}) {
    Animation animation(ui(), filler.get(), "nothing_here", "holder", "slide", config);
    EXPECT_FALSE(animation.launch());
    EXPECT_EQ(animation.groupAnim.get(), nullptr);
    animation.update({1000, 1});
    EXPECT_EQ(harness().stage().numChildren(), before) << "no group made";
  }
  EXPECT_EQ(filler->getGroup("holder")->numChildren(), 0u);
}

TEST_F(AnimationTest, LaunchDrawsIntoTheNamedGroupAndAdvances) {
  Animation animation(ui(), filler.get(), "dot", "holder", "slide", Value{{"scale", 1}});
  // Time passes before the launch, so a slide timed from zero would put the bone well past the 25
  // expected below.
  harness().advance(500);
  const auto launched = animation.launch();
  ASSERT_TRUE(launched);
  EXPECT_EQ(animation.groupAnim.get(), filler->getGroup("holder"));
  animation.update({harness().app().loop().now(), 1});
  EXPECT_EQ(filler->getGroup("holder")->numChildren(), 1u);
  const engine::Bone* root = launched->skeleton->findBone("root");
  ASSERT_NE(root, nullptr);
  // 250 ms of a 1000 ms slide over 100 units: 100 * 0.25 = 25. The picture has no offset from its
  // bone, so its x is the same.
  animation.update({harness().app().loop().now() + 250, 2});
  EXPECT_NEAR(root->worldX(), 25, 1e-6) << "a quarter of the slide after 250 ms";
  ASSERT_NE(launched->skeleton->picture("body", "dot"), nullptr);
  EXPECT_NEAR(launched->skeleton->picture("body", "dot")->x, 25, 1e-6);

  animation.DeleteAnims();
  EXPECT_EQ(filler->getGroup("holder"), nullptr) << "not a popup: the group goes";
  animation.update({harness().app().loop().now() + 500, 3});  // forgotten: nothing happens
}

TEST_F(AnimationTest, PopupAnimationEmptiesItsGroupAndSeveralSceneOutlivesTheScreen) {
  // With popup set, DeleteAnims takes out the children but keeps the group, which must be the same
  // object afterwards.
  Animation inPopup(ui(), filler.get(), "dot", "holder", "slide", Value{{"popup", true}});
  ASSERT_TRUE(inPopup.launch());
  inPopup.update({16, 1});
  engine::Group* holder = filler->getGroup("holder");
  EXPECT_EQ(holder->numChildren(), 1u);
  inPopup.DeleteAnims();
  ASSERT_EQ(filler->getGroup("holder"), holder);
  EXPECT_EQ(holder->numChildren(), 0u);

  // The new group copies the holder's position without being the holder, so destroying the filler
  // leaves it alive and update can still draw.
  Animation carried(ui(), filler.get(), "dot", "holder", "slide", Value{{"severalScene", true}});
  ASSERT_TRUE(carried.launch());
  engine::Group* own = carried.groupAnim.get();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, holder);
  EXPECT_DOUBLE_EQ(own->x, 40);
  EXPECT_DOUBLE_EQ(own->y, 60);
  filler->destroy();  // the screen goes
  carried.update({32, 2});
  EXPECT_NE(carried.groupAnim.get(), nullptr);
  EXPECT_EQ(own->numChildren(), 1u);
  carried.DeleteAnims();
  EXPECT_EQ(carried.groupAnim.get(), nullptr);
}

TEST_F(AnimationTest, EndAnimPathPointsAtAnotherFolder) {
  // The path replaces the whole folder, the one named after the animation included; the file is
  // still the name plus .json.
  Animation animation(ui(), filler.get(), "dot", "holder", "slide", Value{{"endAnimPath", "assets/special/"}});
  EXPECT_EQ(animation.skeletonPath(), "assets/special/dot.json");
  EXPECT_EQ(Animation(ui(), filler.get(), "dot", "holder", "slide").skeletonPath(), "assets/anims/dot/dot.json");
  EXPECT_TRUE(animation.launch());
}

}  // namespace
}  // namespace vantrel::testing
