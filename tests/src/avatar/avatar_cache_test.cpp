// Drawing avatars through the per-user rendered copy: the first drawing of a user
// uses the layers and leaves a copy in the temporary folder, later ones load it.
#include "avatar/avatar_cache.hpp"

#include <filesystem>
#include <fstream>

#include "../game_resources.hpp"
#include "../ui/ui_fixture.hpp"
#include "avatar/avatar_pictures_adapter.hpp"
#include "engine/display/display.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// Bound once at static initialisation, so the fixture hands the same folders object to start() in
// each test.
const engine::ResourceFolders& kResources = gameResources();
// A leading 1 and then twelve pairs split by semicolons; kOtherCode has the same shape with other
// numbers, so both can be drawn.
const std::string kCode = "1;1,3;2,4;1,1;2,1;1,2;1,1;1,1;1,1;1,1;1,1;7,1;1,5";
const std::string kOtherCode = "1;1,6;12,2;8,5;3,7;6,3;3,4;4,6;2,1;5,1;4,1;21,1;1,12";
// Begins like kCode but stops after two pairs. Getting a picture for it therefore proves that a
// saved copy was used, since the layers cannot be drawn from it.
const std::string kInvalid = "1;1,3;2,4";
// Both timers of a copy, with frames to spare.
constexpr double kCopyTime = 2 * AvatarCache::kCopyDelay + 50;

// Gives each test a fresh cache and a new group to draw into. The tests move the copy timers on
// with advance(), and tell a drawing from the layers from a saved copy by its name, "avatar" or
// "cached_avatar".
class AvatarCacheTest : public UiFixture {
 protected:
  void SetUp() override {
    // Must come first: the cache and the group below are built from the harness.
    start("iphone5", kResources);
    cache = std::make_shared<AvatarCache>(harness().app(), *services_.log);
    group = harness().display().newGroup(nullptr);
  }

  // Looks only at direct children of the stage; each comparison adds 0 or 1. Avatars drawn into
  // the group have another name and do not count.
  std::size_t copiesOnStage() {
    std::size_t n = 0;
    for (const auto& child : harness().stage().children()) n += child->name == "avatar_copy";
    return n;
  }
  // Uses the cache's own name mapping, so the tests look for the file under the name the cache
  // saves it with.
  fs::path copyFile(const std::string& key) { return harness().temporary() / AvatarCache::copyName(key); }

  // Held by shared pointer so that a test can drop it while a copy is still pending.
  std::shared_ptr<AvatarCache> cache;
  std::shared_ptr<engine::Group> group;
};

TEST_F(AvatarCacheTest, TheFirstDrawingUsesTheLayersAndLaterOnesTheSavedCopy) {
  auto first = cache->getAvatar(kCode, group.get(), AvatarFrame{10, 20, 76}, "user1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind(), engine::ObjectKind::Group);
  EXPECT_EQ(first->name, "avatar");
  EXPECT_EQ(first->parent(), group.get());
  EXPECT_EQ(first->x, 10);
  EXPECT_EQ(first->y, 20);
  // The avatar is 380 units wide, so a frame width of 76 gives a scale of 76 / 380 = 0.2.
  EXPECT_DOUBLE_EQ(first->xScale, 76.0 / 380);
  EXPECT_DOUBLE_EQ(first->yScale, 76.0 / 380);

  // The copy is drawn at half size behind everything, top-left at the origin.
  ASSERT_EQ(copiesOnStage(), 1u);
  // Look at the copy before moving time on: it is off the stage once both delays have passed.
  const auto& copy = harness().stage().childAt(0);
  EXPECT_EQ(copy->name, "avatar_copy");
  EXPECT_EQ(copy->xScale, 0.5);
  EXPECT_NEAR(copy->contentBounds().xMin, 0, 1e-6);
  EXPECT_NEAR(copy->contentBounds().yMin, 0, 1e-6);
  // The two flags differ on purpose: started() is true as soon as a copy is begun, cached() only
  // once that copy may be shown.
  EXPECT_TRUE(cache->started("user1"));
  EXPECT_FALSE(cache->cached("user1"));

  // Advancing one delay at a time exposes the state in between, where the file exists but is not
  // used yet.
  harness().advance(AvatarCache::kCopyDelay + 10);
  EXPECT_TRUE(fs::exists(copyFile("user1"))) << "saved after the first timer";
  EXPECT_FALSE(cache->cached("user1")) << "used only after the second";
  harness().advance(AvatarCache::kCopyDelay + 10);
  EXPECT_TRUE(cache->cached("user1"));
  EXPECT_EQ(copiesOnStage(), 0u);

  // Whatever code is passed now, the saved picture is shown, 380 units square.
  auto later = cache->getAvatar(kOtherCode, group.get(), AvatarFrame{0, 0, 190}, "user1");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->kind(), engine::ObjectKind::Image);
  EXPECT_EQ(later->name, "cached_avatar");
  // The size stays 380 units although the bitmap below has only about 190 pixels. Scales are thus
  // worked out as for the layers: 190 / 380 = 0.5.
  EXPECT_EQ(later->width(), 380);
  EXPECT_EQ(later->height(), 380);
  EXPECT_DOUBLE_EQ(later->xScale, 0.5);
  EXPECT_EQ(later->parent(), group.get());
  // Rendered at the half size on this 1:1 output.
  auto* image = static_cast<engine::Image*>(later.get());
  EXPECT_NEAR(image->bitmap()->width(), 190, 1);
  EXPECT_NEAR(image->bitmap()->height(), 190, 1);
  EXPECT_EQ(copiesOnStage(), 0u) << "no copy is rendered again";
}

TEST_F(AvatarCacheTest, EachKeyHasItsOwnCopyAndNoKeyCachesNothing) {
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  harness().advance(kCopyTime);
  auto other = cache->getAvatar(kCode, group.get(), std::nullopt, "user2");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->name, "avatar") << "another user is drawn from the layers";
  // This one copy belongs to user2; the copy of user1 was taken down during the advance above.
  EXPECT_EQ(copiesOnStage(), 1u);

  auto unkeyed = cache->getAvatar(kCode, group.get());
  ASSERT_TRUE(unkeyed);
  EXPECT_EQ(unkeyed->name, "avatar");
  EXPECT_EQ(unkeyed->xScale, 1) << "no frame: scale 1 at the group's origin";
  EXPECT_EQ(copiesOnStage(), 1u) << "without a key nothing is cached";
  harness().advance(kCopyTime);
  EXPECT_TRUE(cache->cached("user2"));
  EXPECT_EQ(cache->getAvatar(kCode, group.get())->name, "avatar");
}

TEST_F(AvatarCacheTest, DrawingAgainWhileTheCopyRendersStartsNoSecondCopy) {
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, "user1")->name, "avatar");
  // Shorter than kCopyTime, so the copy of the first call is still pending when the second call
  // comes.
  harness().advance(50);
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, "user1")->name, "avatar");
  EXPECT_EQ(copiesOnStage(), 1u);
  harness().advance(kCopyTime);
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, "user1")->name, "cached_avatar");
}

TEST_F(AvatarCacheTest, InvalidCodesDrawOnlyASavedCopy) {
  // The child count shows that a rejected code leaves nothing half built in the group.
  const std::size_t before = group->numChildren();
  EXPECT_FALSE(cache->getAvatar(kInvalid, group.get(), std::nullopt, "user1"));
  EXPECT_FALSE(cache->getAvatar("", group.get()));
  EXPECT_EQ(group->numChildren(), before);
  // A rejected code must not mark the key as started, because a started key gets no further copy
  // and the valid drawing below would never be cached.
  EXPECT_FALSE(cache->started("user1"));

  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  EXPECT_FALSE(cache->getAvatar(kInvalid, group.get(), std::nullopt, "user1")) << "the copy is not saved yet";
  harness().advance(kCopyTime);
  // A saved copy is shown without regard to the code, so even the invalid one yields a picture
  // now.
  auto saved = cache->getAvatar(kInvalid, group.get(), std::nullopt, "user1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "cached_avatar");
}

TEST_F(AvatarCacheTest, AForcedRefreshDrawsTheCodeForTheRestOfTheRun) {
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  harness().advance(kCopyTime);
  ASSERT_TRUE(cache->cached("user1"));

  // The last argument forces the refresh. It clears cached() but leaves started() set, so the key
  // goes back to the layers and no new copy is begun for it.
  auto refreshed = cache->getAvatar(kOtherCode, group.get(), std::nullopt, "user1", true);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->name, "avatar");
  EXPECT_FALSE(cache->cached("user1"));
  EXPECT_TRUE(cache->started("user1"));
  EXPECT_EQ(copiesOnStage(), 0u) << "the key's copy was started before";
  harness().advance(kCopyTime);
  EXPECT_EQ(cache->getAvatar(kOtherCode, group.get(), std::nullopt, "user1")->name, "avatar");
  // Null here shows that the copy saved before the refresh is no longer consulted.
  EXPECT_FALSE(cache->getAvatar(kInvalid, group.get(), std::nullopt, "user1"));

  // A key never drawn before gets a copy, and uses it.
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, "user2", true)->name, "avatar");
  EXPECT_EQ(copiesOnStage(), 1u);
  harness().advance(kCopyTime);
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, "user2")->name, "cached_avatar");
}

TEST_F(AvatarCacheTest, ACopyInFlightDuringAForcedRefreshIsNeverUsed) {
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  harness().advance(50);
  // The player changed the avatar: the copy of the old code must not come back.
  ASSERT_TRUE(cache->getAvatar(kOtherCode, group.get(), std::nullopt, "user1", true));
  // Long enough for the copy begun with kCode to finish. Its completion must not set cached()
  // again, or the old avatar would replace the new one.
  harness().advance(kCopyTime);
  EXPECT_FALSE(cache->cached("user1"));
  EXPECT_EQ(copiesOnStage(), 0u) << "the stale copy is still taken down";
  EXPECT_EQ(cache->getAvatar(kOtherCode, group.get(), std::nullopt, "user1")->name, "avatar");
}

TEST_F(AvatarCacheTest, AFileFromAnEarlierRunIsNotRead) {
  { std::ofstream(copyFile("user1"), std::ios::binary) << "left by an earlier run"; }
  // The file already lies under the right name, yet the layers are drawn: what counts is what this
  // cache object has saved, not what is on disk.
  auto first = cache->getAvatar(kCode, group.get(), std::nullopt, "user1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "avatar");
  EXPECT_FALSE(cache->getAvatar(kInvalid, group.get(), std::nullopt, "user1"));
  harness().advance(kCopyTime);
  // Written anew by this run.
  auto image = harness().display().loadBitmap(AvatarCache::copyName("user1"), engine::Folder::Temporary);
  // The text written above is not a picture, so a bitmap that loads at the copy's width proves the
  // file was overwritten.
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->width(), 190, 1);
}

TEST_F(AvatarCacheTest, ACopyThatCannotBeLoadedFallsBackToTheLayers) {
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  harness().advance(kCopyTime);
  ASSERT_TRUE(cache->cached("user1"));
  { std::ofstream(copyFile("user1"), std::ios::binary | std::ios::trunc) << "not a picture"; }
  // The key counts as cached but its file no longer loads. The valid code still gives a picture
  // from the layers, while the invalid code below has nothing left to fall back on.
  auto picture = cache->getAvatar(kCode, group.get(), std::nullopt, "user1");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->name, "avatar");
  EXPECT_EQ(copiesOnStage(), 0u);
  EXPECT_FALSE(cache->getAvatar(kInvalid, group.get(), std::nullopt, "user1"));
}

TEST_F(AvatarCacheTest, ACopyTakenDownBeforeItsSaveIsNeitherWrittenNorUsed) {
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  // The copy sits behind everything, so it is the child at index 0.
  harness().stage().childAt(0)->removeSelf();  // a screen cleared the stage
  harness().advance(kCopyTime);
  EXPECT_FALSE(fs::exists(copyFile("user1")));
  EXPECT_FALSE(cache->cached("user1"));
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, "user1")->name, "avatar");
  // The key was started once already, so drawing it again begins no second copy and it stays with
  // the layers.
  EXPECT_EQ(copiesOnStage(), 0u);
}

TEST_F(AvatarCacheTest, KeysCannotLeaveTheTemporaryFolder) {
  const std::string key = "../../escape/me";
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, key));
  harness().advance(kCopyTime);
  const std::string name = AvatarCache::copyName(key);
  // Without a separator the name cannot point into another folder, whatever dots it keeps.
  EXPECT_EQ(name.find('/'), std::string::npos);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(name.rfind("cached_avatar_", 0), 0u);
  EXPECT_TRUE(fs::exists(harness().temporary() / name));
  EXPECT_EQ(cache->getAvatar(kCode, group.get(), std::nullopt, key)->name, "cached_avatar");
  // Plain letters and digits pass into the name unchanged.
  EXPECT_EQ(AvatarCache::copyName("abc123XY"), "cached_avatar_abc123XY.png");
}

TEST_F(AvatarCacheTest, ACacheGoneBeforeItsTimersLeavesThemHarmless) {
  ASSERT_TRUE(cache->getAvatar(kCode, group.get(), std::nullopt, "user1"));
  // Drops the fixture's reference while the copy is pending; advancing afterwards must neither
  // crash nor write the file.
  cache.reset();
  harness().advance(kCopyTime);
  EXPECT_FALSE(fs::exists(copyFile("user1")));
}

TEST_F(AvatarCacheTest, TheWidgetReachesTheCacheThroughTheInstalledPictures) {
  // Kept under its concrete type to reach cache() below, while the drawing goes through the
  // AvatarPictures interface as the widget's does.
  auto installed = makeAvatarPictures(harness().app(), *services_.log);
  services_.avatarPictures = installed;
  ASSERT_TRUE(ui().avatarPictures);
  AvatarPictures& pictures = *ui().avatarPictures;
  EXPECT_TRUE(pictures.isValidCode(kCode));
  EXPECT_FALSE(pictures.isValidCode(kInvalid));

  // The frame comes as a Value here, and y is given as text: "6" must be read as the number 6. The
  // width gives 95 / 380 = 0.25.
  auto picture = pictures.getAvatar(kCode, *group, Value{{"x", 4}, {"y", "6"}, {"w", 95}}, "user7");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->parent(), group.get());
  EXPECT_EQ(picture->x, 4);
  EXPECT_EQ(picture->y, 6);
  EXPECT_DOUBLE_EQ(picture->xScale, 0.25);
  EXPECT_TRUE(installed->cache()->started("user7"));
  harness().advance(kCopyTime);
  EXPECT_EQ(pictures.getAvatar(kCode, *group, Value::object(), "user7")->name, "cached_avatar");
  // No object id: nothing is cached.
  EXPECT_EQ(pictures.getAvatar(kCode, *group, Value::object(), "")->name, "avatar");
  EXPECT_FALSE(pictures.getAvatar(kInvalid, *group, Value::object(), "user8"));
  services_.avatarPictures.reset();
}

TEST_F(AvatarCacheTest, TheAvatarWidgetDrawsCodesThroughTheCache) {
  services_.avatarPictures = makeAvatarPictures(harness().app(), *services_.log);
  const Value frame = {{"avatar", kCode}, {"objectId", "user5"}, {"x", 50}, {"y", 60}, {"w", 76}, {"h", 76}};
  auto widget = Avatar::create(ui(), frame, group.get());
  EXPECT_EQ(widget->pictureType(), "avatar");
  ASSERT_TRUE(widget->image());
  EXPECT_EQ(widget->image()->name, "avatar");
  EXPECT_DOUBLE_EQ(widget->image()->xScale, 76.0 / 380);
  harness().advance(kCopyTime);
  // Only the width is passed. The saved copy can appear only if the widget kept its objectId from
  // create().
  widget->refresh(Value{{"w", 95}});
  // Ask the widget for its image again after a refresh, since the layered group has given way to
  // another object.
  ASSERT_TRUE(widget->image());
  EXPECT_EQ(widget->image()->name, "cached_avatar");
  EXPECT_DOUBLE_EQ(widget->image()->xScale, 0.25);
  // The widget goes before the pictures it draws through.
  widget->destroy();
  services_.avatarPictures.reset();
}

}  // namespace
}  // namespace vantrel::testing
