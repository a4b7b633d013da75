/*
 * Checks the achievement banner's life: it slides in, stays, fades and reports its end once, or is
 * cut short by its close zone. The fixture starts the popup services on a phone-sized screen and
 * adds a Scenes object, so a tap on the banner can switch screens. Tests open the banner, move
 * time with harness().advance(), tap at screen points, and read the banner's state and the ends
 * counter.
 */
#include "popups/achievement_notification.hpp"
#include "../game_resources.hpp"
#include "core/scenes.hpp"
#include "engine/display/text.hpp"
#include "popup_fixture.hpp"

namespace vantrel::testing {
namespace {

const engine::ResourceFolders& kResources = gameResources();

class AchievementNotificationTest : public PopupFixture {
 protected:
  void SetUp() override {
    startPopups("iphone5", kResources);
    Value registry = {{"home", "scripts.scenes.home"}, {"achievement", "scripts.scenes.achievement"}};
    // Needs the harness that startPopups has just set up, and is made before open() passes its raw
    // pointer to the banner.
    services_.scenes = std::make_shared<Scenes>(harness().loop(), nullptr, registry, scenesContextOf(services_));
  }
  void TearDown() override {
    // The banner was given a raw pointer to the scenes, so it goes first.
    banner.reset();
    services_.scenes.reset();
  }

  void open() {
    banner = AchievementNotification::create(
        popupContextOf(services_), services_.scenes.get(),
        {{"title", "facebook"}, {"description", "ach_facebook_description"}, {"icon_path", "facebook_3"}},
        [this] { ++ends; });
    ASSERT_NE(banner, nullptr);
  }
  engine::Group* moving() const { return banner->sceneFiller->getGroup("notif_group"); }
  std::string textOf(const char* name) const {
    auto* text = dynamic_cast<engine::Text*>(banner->sceneFiller->getElement(name));
    return text ? text->text() : "<none>";
  }

  std::shared_ptr<AchievementNotification> banner;
  int ends = 0;
};

TEST_F(AchievementNotificationTest, SlidesInStaysTwoSecondsThenFadesAndEndsOnce) {
  open();
  EXPECT_EQ(textOf("title"), "ach_facebook") << "the name gives its title key";
  EXPECT_EQ(textOf("description"), "ach_facebook_description");
  ASSERT_NE(moving(), nullptr);
  EXPECT_LT(moving()->y, -50) << "starts above the screen";
  harness().advance(AchievementNotification::kAppearMs + 20);
  EXPECT_NEAR(moving()->y, 0, 0.5) << "at its final_y";
  // With the 20 ms above, this stops 30 ms before the end of the stay; the 100 ms that follow end
  // 70 ms past it, when the fade has begun but is not over.
  harness().advance(AchievementNotification::kShowMs - 50);
  EXPECT_FALSE(banner->isFading());
  EXPECT_DOUBLE_EQ(banner->group->alpha, 1);
  harness().advance(100);
  EXPECT_TRUE(banner->isFading());
  EXPECT_EQ(ends, 0);
  harness().advance(AchievementNotification::kFadeMs + 50);
  EXPECT_TRUE(banner->isDestroyed());
  EXPECT_TRUE(banner->group->isRemoved());
  EXPECT_EQ(ends, 1);
  banner->disappear();
  harness().advance(1000);
  EXPECT_EQ(ends, 1) << "a destroyed banner ignores the request";
}

TEST_F(AchievementNotificationTest, TheCloseZoneEndsItEarly) {
  open();
  harness().advance(300);
  // The point (294, 24) lies in the close zone near the right edge; the banner's body is tapped at
  // (160, 60) in the next test.
  harness().tap(160 + 134, 24);
  harness().advance(50);
  EXPECT_TRUE(banner->isFading());
  banner->disappear();  // already fading: nothing more
  harness().advance(AchievementNotification::kFadeMs + 50);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(services_.scenes->currentScene(), "") << "closing opens nothing";
}

TEST_F(AchievementNotificationTest, ATapOnTheBannerOpensTheAchievementsScreen) {
  open();
  harness().advance(300);
  harness().tap(160, 60);
  EXPECT_EQ(services_.scenes->currentScene(), "achievement");
  EXPECT_FALSE(banner->isFading()) << "the banner stays its time";
  harness().advance(500);
  harness().tap(160, 60);  // already there
  // A second switch to the same screen would have made "achievement" the previous scene.
  EXPECT_EQ(services_.scenes->previousScene(), "") << "no second switch";
}

}  // namespace
}  // namespace vantrel::testing
