/*
 * Takes the avatar widget from creation through refresh and save to destruction, on an event loop
 * that the tests advance by hand. Picture files, the HTTP reply and the drawing service must be in
 * place before an avatar is created, because creation already picks a picture and builds the
 * display objects. Downloads and saves finish later, so a test first checks the immediate state,
 * then advances the loop and checks again. Results are read from picture widths, from files in the
 * temporary folder and from the child count of the root group, which must return to zero after
 * destroy.
 */
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/numbers.hpp"
#include "engine/display/bitmap.hpp"
#include "engine/display/shapes.hpp"
#include "engine/testing/fake_http.hpp"
#include "ui/widgets/avatar.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kPhoto = "http://social.test/me.jpg";

// Codes starting with "code" are valid; each drawing is a 380-unit rectangle.
class FakePictures : public AvatarPictures {
 public:
  // Matches the prefix only: rfind with start position 0 can succeed nowhere but at index 0, so
  // "code123" passes and "mycode" does not.
  bool isValidCode(const std::string& code) const override { return code.rfind("code", 0) == 0; }
  std::shared_ptr<engine::DisplayObject> getAvatar(const std::string& code, engine::Group& group, const Value&,
                                                   const std::string& objectId) override {
    // Records the code and object id together, so a test can tell both how often a drawing was
    // requested and whether the id survived a refresh.
    drawn.push_back(code + "/" + objectId);
    auto r = engine::Rect::create(380, 380);
    group.insert(r);
    return r;
  }
  std::vector<std::string> drawn;
};

// Holds the HTTP double and the picture service that the widget reaches through the fixture. The
// test owns the HTTP double and hands out a raw pointer, while the picture service is shared with
// services_.
class AvatarTest : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5");
    // Needs the harness, so start() has to run first: the HTTP double delivers its replies on the
    // harness loop.
    http_ = std::make_unique<engine::testing::FakeHttp>(harness().loop());
    useHttp(http_.get());
    pictures_ = std::make_shared<FakePictures>();
    services_.avatarPictures = pictures_;
    for (const char* name : {Avatar::kMaskPath, Avatar::kRingPath, Avatar::kPlaceholderPath}) picture(name, 20, 20);
    // The photo is 30 pixels wide and the placeholder 20, so the width alone shows which of the
    // two an avatar is displaying.
    picture("img/photo.png", 30, 30);
    std::ifstream in(resources() / "img/photo.png", std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    // The reply carries the bytes of a real image file, because the widget has to decode what it
    // downloads before it can show it.
    http_->respond("GET", kPhoto, 200, body.str());
    root_ = harness().display().newGroup(&harness().stage());
  }
  // Withdraws the raw HTTP pointer while http_ is still alive. The members of this class are
  // destroyed before those of the base fixture, which would otherwise be left with a dangling
  // pointer.
  void TearDown() override {
    services_.avatarPictures.reset();
    useHttp(nullptr);
  }
  // A flat red square, or a white disc on black (a mask).
  void colouredPicture(const std::string& name, int side, bool disc) {
    auto bitmap = engine::Bitmap::blank(side, side);
    SDL_Surface* s = bitmap->surface();
    for (int y = 0; y < side; ++y) {
      // Rows are stepped by pitch, in bytes, since a surface row may be padded beyond side * 4.
      auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < side; ++x) {
        // Measures from the pixel's centre, hence the 0.5. With side 200, pixel (0, 0) lies about
        // 140.7 from the middle, beyond the radius of 100, and stays black.
        const bool in = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) < side / 2.0;
        std::uint8_t* p = row + x * 4;
        if (disc)
          p[0] = p[1] = p[2] = in ? 255 : 0;
        else
          p[0] = 220, p[1] = 30, p[2] = 40;
        // Alpha is opaque inside and outside the disc, so a mask made here differs only in its
        // colour channels.
        p[3] = 255;
      }
    }
    std::filesystem::create_directories((resources() / name).parent_path());
    // A fatal assertion needs a void function and leaves only this helper; the calling test
    // carries on.
    ASSERT_TRUE(bitmap->savePng((resources() / name).string()));
  }
  std::shared_ptr<engine::Bitmap> savedPicture(const std::string& objectId) {
    return harness().display().loadBitmap(Avatar::savedName(objectId), engine::Folder::Temporary);
  }
  static int pictureWidth(engine::DisplayObject* o) {
    // Returns -1 for null, for an object that is not an image and for an image without a bitmap,
    // so a width comparison fails cleanly instead of crashing.
    auto* image = dynamic_cast<engine::Image*>(o);
    return image && image->bitmap() ? image->bitmap()->width() : -1;
  }
  std::unique_ptr<engine::testing::FakeHttp> http_;
  std::shared_ptr<FakePictures> pictures_;
  std::shared_ptr<engine::Group> root_;
};

// Text that is neither a photo address, "placeholder" nor a valid code falls back to the
// placeholder, as "junk" shows. The loop is never advanced here, so the photo case checks the kind
// before any download could finish.
TEST_F(AvatarTest, KindComesFromTheAvatarText) {
  struct Case {
    const char* avatar;
    const char* kind;
  } cases[] = {{kPhoto, "facebook"}, {"placeholder", "placeholder"}, {"code123", "avatar"}, {"junk", "placeholder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.avatar);
    auto a = Avatar::create(ui(), {{"avatar", c.avatar}, {"objectId", "u1"}, {"w", 100}, {"h", 100}}, root_.get());
    EXPECT_EQ(a->pictureType(), c.kind);
    ASSERT_TRUE(a->image());
    EXPECT_NE(a->image()->mask(), nullptr);
    ASSERT_TRUE(a->outline());
    a->destroy();
  }
  auto code = Avatar::create(ui(), {{"avatar", "code9"}, {"objectId", "u2"}, {"w", 76}, {"h", 76}, {"outline", false}},
                             root_.get());
  // The drawing is 380 units wide and the avatar 76, and 76 / 380 = 0.2: the drawing is scaled
  // rather than redrawn at the wanted size.
  EXPECT_DOUBLE_EQ(code->image()->xScale, 0.2);
  EXPECT_DOUBLE_EQ(code->image()->maskScaleX, 1.9);
  EXPECT_EQ(code->outline(), nullptr);
  EXPECT_EQ(pictures_->drawn.back(), "code9/u2");
}

TEST_F(AvatarTest, PhotoIsDownloadedOnceAndReusedByObjectId) {
  auto a = Avatar::create(ui(), {{"avatar", kPhoto}, {"objectId", "u1"}, {"w", 60}, {"h", 60}}, root_.get());
  EXPECT_EQ(pictureWidth(a->image()), 20);  // the placeholder first
  harness().advance(100);
  EXPECT_EQ(pictureWidth(a->image()), 30);
  EXPECT_TRUE(std::filesystem::exists(harness().temporary() / "friend_picture_u1.jpg"));
  // The second address has no reply registered. The photo can therefore only come from the file
  // stored under object id u1, and the request count stays at one.
  auto again = Avatar::create(
      ui(), {{"avatar", "http://social.test/new.jpg"}, {"objectId", "u1"}, {"w", 60}, {"h", 60}}, root_.get());
  EXPECT_EQ(pictureWidth(again->image()), 30);  // at once, even with a new URL
  EXPECT_EQ(http_->requests().size(), 1u);
  EXPECT_EQ(Avatar::photoName("../x"), Avatar::photoName("../x"));
  EXPECT_EQ(Avatar::photoName("../x").find('/'), std::string::npos);
}

TEST_F(AvatarTest, DownloadAfterDestroyDrawsNothing) {
  auto a = Avatar::create(ui(), {{"avatar", kPhoto}, {"objectId", "u3"}, {"w", 60}, {"h", 60}}, root_.get());
  // The test still holds the object after destroy, so the late reply meets a live but destroyed
  // avatar and must not add a child to the root.
  a->destroy();
  harness().advance(100);
  EXPECT_EQ(root_->numChildren(), 0u);
  EXPECT_TRUE(a->destroyed());
}

TEST_F(AvatarTest, RefreshRebuildsOnlyWhenTheFrameChanges) {
  auto a =
      Avatar::create(ui(), {{"avatar", "code1"}, {"objectId", "u1"}, {"w", 60}, {"h", 60}, {"alpha", 1}}, root_.get());
  // Passing a value equal to the current one does not count as a change; the single build is the
  // one made by create.
  for (int frame = 0; frame < 5; ++frame) a->refresh({{"alpha", 1}});
  EXPECT_EQ(a->builds(), 1);
  // Only the avatar key is given, yet the drawing is requested as "code2/u1": a refresh merges
  // into the earlier frame and keeps the object id.
  a->refresh({{"avatar", "code2"}});
  EXPECT_EQ(a->builds(), 2);
  EXPECT_EQ(pictures_->drawn, (std::vector<std::string>{"code1/u1", "code2/u1"}));
  EXPECT_EQ(root_->numChildren(), 1u);
}

TEST_F(AvatarTest, BadgeDefaultsFollowTheAvatarSize) {
  auto a = Avatar::create(ui(),
                          {{"avatar", "placeholder"},
                           {"x", 50},
                           {"y", 60},
                           {"w", 100},
                           {"h", 100},
                           {"badge", {{"left", {{"path", Avatar::kRingPath}}}}}},
                          root_.get());
  ASSERT_EQ(a->badges().size(), 1u);
  auto* badgeGroup = a->badges()[0].get();
  ASSERT_TRUE(badgeGroup);
  // The badge group stands at the avatar's own position, and the badge is placed relative to it:
  // 40 units to the left and 33 down for a width of 100, with a size of 40.
  EXPECT_DOUBLE_EQ(badgeGroup->x, 50);
  auto* badge = badgeGroup->childAt(0).get();
  EXPECT_DOUBLE_EQ(badge->x, -40);
  EXPECT_DOUBLE_EQ(badge->y, 33);
  EXPECT_DOUBLE_EQ(badge->width(), 40);
  EXPECT_DOUBLE_EQ(badge->height(), 40);
  a->destroy();
  // Badges live in a group of their own, so destroy has to remove that one as well for the root to
  // be empty.
  EXPECT_EQ(root_->numChildren(), 0u);
}

// On a tablet every picture of the layouts takes its tablet variant's size; the
// avatar's own pictures keep the sizes worked out from its `w` and `h`.
class TabletAvatarTest : public UiFixture {
 protected:
  void SetUp() override {
    start("ipad");
    picture(Avatar::kMaskPath, 200, 200);
    for (const char* name : {Avatar::kRingPath, Avatar::kPlaceholderPath, Avatar::kBadgePath}) {
      picture(name, 20, 20);
      // The variant is 140 wide against 20 for the plain file, so a ring or badge that took its
      // size from the variant would miss the expected 95 and 38.
      picture(addImageSuffix(name, "_iPad"), 140, 140);
    }
  }
};

TEST_F(TabletAvatarTest, PictureRingAndBadgeFollowTheAvatarSize) {
  auto root = harness().display().newGroup(&harness().stage());
  auto a = Avatar::create(
      ui(),
      {{"avatar", "placeholder"}, {"x", 60}, {"y", 60}, {"w", 95}, {"h", 95}, {"badge", {{"right", {{"text", "12"}}}}}},
      root.get());
  ASSERT_TRUE(a->image());
  EXPECT_DOUBLE_EQ(a->image()->width(), 95);
  ASSERT_TRUE(a->outline());
  EXPECT_DOUBLE_EQ(a->outline()->width(), 95);
  ASSERT_EQ(a->badges().size(), 1u);
  auto* badge = a->badges()[0]->childAt(0).get();
  // 38 is 0.4 * 95, the same share of the width as the 40 out of 100 on the phone. A right badge
  // is shifted by +38, where a left one goes to the negative side.
  EXPECT_DOUBLE_EQ(badge->width(), 38);
  EXPECT_DOUBLE_EQ(badge->height(), 38);
  EXPECT_DOUBLE_EQ(badge->x, 38);
}

TEST_F(AvatarTest, SaveMeWritesTheRoundPictureAfterItsDelay) {
  // Replaces the plain files written by SetUp. This has to come before create, which loads the
  // pictures.
  colouredPicture(Avatar::kMaskPath, 200, true);
  colouredPicture(Avatar::kPlaceholderPath, 20, false);
  auto a = Avatar::create(
      ui(),
      {{"avatar", "placeholder"}, {"objectId", "u7"}, {"x", 100}, {"y", 100}, {"w", 60}, {"h", 60}, {"outline", false}},
      root_.get());
  a->saveMe();
  EXPECT_TRUE(a->saving());
  // Half the delay must leave no file; the next full delay brings the total to one and a half,
  // well past the timer.
  harness().advance(Avatar::kSaveDelay / 2);
  EXPECT_FALSE(std::filesystem::exists(harness().temporary() / "avatar_u7.png"));
  EXPECT_FALSE(a->cached());
  harness().advance(Avatar::kSaveDelay);
  EXPECT_FALSE(a->saving());
  ASSERT_TRUE(a->cached());
  auto saved = savedPicture("u7");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 60);
  EXPECT_EQ(saved->height(), 60);
  // Round: clear in the corners, the picture in the middle.
  EXPECT_EQ(saved->pixel(1, 1) & 0xff, 0u);
  // The packed value holds red in the top byte, green in the next and alpha in the lowest. A
  // tolerance of 3 allows for rounding when the 20-pixel source is scaled and masked.
  const std::uint32_t middle = saved->pixel(30, 30);
  EXPECT_NEAR(static_cast<int>(middle >> 24), 220, 3);
  EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xff), 30, 3);
  EXPECT_EQ(middle & 0xff, 255u);
  // A save may use intermediate files, but once it is done only .png files may remain in the
  // folder.
  for (const auto& entry : std::filesystem::directory_iterator(harness().temporary())) {
    EXPECT_EQ(entry.path().extension(), ".png") << "left behind: " << entry.path();
  }
}

TEST_F(AvatarTest, SaveMeAfterDestroyWritesNothing) {
  auto a = Avatar::create(ui(), {{"avatar", "placeholder"}, {"objectId", "u8"}, {"w", 60}, {"h", 60}}, root_.get());
  a->saveMe();
  // Destroying must cancel the pending save and clear the saving flag, even though the object
  // itself is still referenced.
  a->destroy();
  harness().advance(Avatar::kSaveDelay * 2);
  EXPECT_FALSE(a->cached());
  EXPECT_FALSE(a->saving());
  EXPECT_FALSE(std::filesystem::exists(harness().temporary() / "avatar_u8.png"));

  // Gone altogether before its timer: nothing happens either.
  auto b = Avatar::create(ui(), {{"avatar", "placeholder"}, {"objectId", "u9"}, {"w", 60}, {"h", 60}}, root_.get());
  b->saveMe();
  b.reset();
  harness().advance(Avatar::kSaveDelay * 2);
  EXPECT_FALSE(std::filesystem::exists(harness().temporary() / "avatar_u9.png"));
}

TEST_F(AvatarTest, SavedNameStaysInsideTheTemporaryFolder) {
  colouredPicture(Avatar::kPlaceholderPath, 20, false);
  const std::string hostile = "../../docs/x";
  auto a = Avatar::create(ui(), {{"avatar", "placeholder"}, {"objectId", hostile}, {"w", 40}, {"h", 40}}, root_.get());
  a->saveMe();
  harness().advance(Avatar::kSaveDelay * 2);
  ASSERT_TRUE(a->cached());
  const std::string name = Avatar::savedName(hostile);
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_EQ(name.rfind("avatar_", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(harness().temporary() / name));
  // Replacing each dot and slash with an underscore would turn the id into exactly "______docs_x",
  // and two users would share one file. The name has to keep such ids apart.
  EXPECT_NE(name, Avatar::savedName("______docs_x"));
}

}  // namespace
}  // namespace vantrel::testing
