#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "popup_fixture.hpp"
#include "ui/loading_popup.hpp"
#include "ui/splash_screen_popup.hpp"

namespace vantrel::testing {
namespace {

const std::filesystem::path kResources = std::filesystem::path(VANTREL_SOURCE_DIR) / "res";

class Overlays : public PopupFixture {
protected:
  void SetUp() override { startPopups("iphone5", kResources); }
  bool hasLongText(const LoadingPopup& overlay) const { return overlay.longLoading.get() != nullptr; }
};

TEST_F(Overlays, LoadingStaysUpAtLeast200Ms) {
  LoadingPopup overlay("login");
  EXPECT_DOUBLE_EQ(overlay.group->alpha, 0) << "built, invisible";
  EXPECT_FALSE(overlay.hide());
  std::vector<Values> answers;
  int shown = 0;
  EXPECT_TRUE(overlay.show([&] { ++shown; }, [&](const Values& v) { answers.push_back(v); }));
  harness().advance(50);
  EXPECT_FALSE(overlay.hide()) << "deferred";
  EXPECT_TRUE(overlay.active);
  harness().advance(140);
  EXPECT_TRUE(overlay.active);
  harness().advance(20);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(overlay.active) << "hidden once 200 ms have passed since show";
  EXPECT_TRUE(answers.empty());
  harness().advance(210);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (Values{false}));
  EXPECT_DOUBLE_EQ(overlay.group->alpha, 0);
}

TEST_F(Overlays, ShowAgainRestartsTheMinimumTime) {
  LoadingPopup overlay;
  overlay.show();
  harness().advance(150);
  EXPECT_FALSE(overlay.show()) << "already up";
  harness().advance(100);
  overlay.hide();
  EXPECT_TRUE(overlay.active) << "only 100 ms since the last show";
  harness().advance(110);
  EXPECT_FALSE(overlay.active);
}

TEST_F(Overlays, LongWaitTextAppearsAndGoes) {
  config()["loading"]["longTimer"] = 12000;
  LoadingPopup overlay("sending_score");
  overlay.show();
  harness().advance(12150);
  EXPECT_FALSE(hasLongText(overlay));
  harness().advance(100);
  ASSERT_TRUE(hasLongText(overlay));
  EXPECT_EQ(linesWith({"LOADING", "Launch transition"}), 1u);
  overlay.hide();
  EXPECT_FALSE(hasLongText(overlay));
  harness().advance(300);

  overlay.show();
  harness().advance(12150);
  EXPECT_FALSE(hasLongText(overlay)) << "the wait starts again with each show";
  harness().advance(100);
  EXPECT_TRUE(hasLongText(overlay));

  // Hidden before the timer fires: no text ever.
  overlay.hide();
  harness().advance(300);
  overlay.show();
  harness().advance(1000);
  overlay.hide();
  harness().advance(20000);
  EXPECT_FALSE(hasLongText(overlay));
}

TEST_F(Overlays, CloseCurrentPopupHidesTheOneShownLast) {
  LoadingPopup::closeCurrentPopup();  // none shown yet: nothing happens
  LoadingPopup first, second;
  first.show();
  second.show();
  harness().advance(250);
  LoadingPopup::closeCurrentPopup();
  EXPECT_TRUE(first.active);
  EXPECT_FALSE(second.active);
  // The app shell reaches it through the popup hooks.
  first.show();
  harness().advance(250);
  services().shell.popups->closeLoadingOverlay();
  EXPECT_FALSE(first.active);
}

TEST_F(Overlays, LoadingBackdropSwallowsTaps) {
  int below = 0;
  auto under = harness().app().display().newRect(nullptr, 160, 284, 320, 568);
  under->addTapListener([&](const engine::TapEvent&) { ++below; return true; });
  LoadingPopup overlay;
  overlay.show();
  harness().advance(250);
  harness().tap(100, 100);
  EXPECT_EQ(below, 0);
}

TEST_F(Overlays, UnderTopbarMovesByTheTopBarHeight) {
  startPopups("ipad", kResources);
  LoadingPopup overlay;
  overlay.underTopbar();
  EXPECT_DOUBLE_EQ(overlay.group->y, 74);
  overlay.underTopbar();
  EXPECT_DOUBLE_EQ(overlay.group->y, 148);
}

TEST_F(Overlays, SplashShowsAtOnceAndFades) {
  config()["appName"] = "Vantrel";
  installSplashScreen(services());
  auto& hooks = dynamic_cast<SplashScreenHooks&>(*services().shell.splash);
  SplashScreenPopup& splash = hooks.splash();
  EXPECT_DOUBLE_EQ(splash.group->alpha, 0);
  EXPECT_FALSE(splash.hide());
  EXPECT_TRUE(splash.show());
  EXPECT_DOUBLE_EQ(splash.group->alpha, 1) << "no fade-in";
  EXPECT_TRUE(hooks.isVisible());
  EXPECT_FALSE(splash.show());
  EXPECT_TRUE(splash.hide());
  EXPECT_FALSE(splash.hide());
  EXPECT_FALSE(hooks.isVisible());
  harness().advance(100);
  EXPECT_GT(splash.group->alpha, 0);
  harness().advance(120);
  EXPECT_DOUBLE_EQ(splash.group->alpha, 0);
  EXPECT_TRUE(splash.show()) << "kept for the whole run";
  EXPECT_DOUBLE_EQ(splash.group->alpha, 1);
  ASSERT_NE(splash.sceneFiller, nullptr);
  auto* title = dynamic_cast<engine::Text*>(splash.sceneFiller->getElement("splash_title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Vantrel");
}

}  // namespace
}  // namespace vantrel::testing
