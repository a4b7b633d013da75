/*
 * Drives the loading overlay, the skeletal animation that loading overlays share, and the splash
 * screen through simulated time. Tests build loading overlays directly on the popup manager, which
 * holds the one shared animation and can close the overlay shown last. A hide that comes too early
 * is put off rather than lost, so the time advanced between calls decides what each check sees.
 * Overlays are locals of a test and the manager belongs to the fixture, so they are destroyed
 * before the manager they refer to.
 */
#include <cmath>
#include <fstream>
#include <sstream>

#include "../game_resources.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_library.hpp"
#include "popup_fixture.hpp"
#include "ui/anim/animation.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/splash_screen_popup.hpp"

namespace vantrel::testing {
namespace {

const engine::ResourceFolders& kResources = gameResources();

class Overlays : public PopupFixture {
 protected:
  void SetUp() override { startPopups("iphone5", kResources); }
  // The text object exists only while the long-wait text is up, so a null pointer means no text.
  bool hasLongText(const LoadingPopup& overlay) const { return overlay.longLoading.get() != nullptr; }
};

TEST_F(Overlays, LoadingStaysUpAtLeast200Ms) {
  LoadingPopup overlay(*manager, "login");
  EXPECT_DOUBLE_EQ(overlay.group->alpha, 0) << "built, invisible";
  // Hiding an overlay that was never shown is refused and leaves nothing pending: the show below
  // still works.
  EXPECT_FALSE(overlay.hide());
  std::vector<Values> answers;
  int shown = 0;
  EXPECT_TRUE(overlay.show([&] { ++shown; }, [&](const Values& v) { answers.push_back(v); }));
  harness().advance(50);
  // The hide is asked for at 50 ms but takes effect 200 ms after the show, not 200 ms after the
  // request: still active at 190 ms, inactive at 210 ms.
  EXPECT_FALSE(overlay.hide()) << "deferred";
  EXPECT_TRUE(overlay.active);
  harness().advance(140);
  EXPECT_TRUE(overlay.active);
  harness().advance(20);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(overlay.active) << "hidden once 200 ms have passed since show";
  // Inactive does not mean gone: the answer waits for the fade-out, so it is absent at 210 ms and
  // has arrived, once, by 420 ms.
  EXPECT_TRUE(answers.empty());
  harness().advance(210);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (Values{false}));
  EXPECT_DOUBLE_EQ(overlay.group->alpha, 0);
}

TEST_F(Overlays, ShowAgainRestartsTheMinimumTime) {
  LoadingPopup overlay(*manager);
  overlay.show();
  harness().advance(150);
  // The refused show still restarts the minimum time. The hide comes 250 ms after the first show,
  // which would be enough, but 100 ms after this one, so it waits until 350 ms; the check is made
  // at 360 ms.
  EXPECT_FALSE(overlay.show()) << "already up";
  harness().advance(100);
  overlay.hide();
  EXPECT_TRUE(overlay.active) << "only 100 ms since the last show";
  harness().advance(110);
  EXPECT_FALSE(overlay.active);
}

TEST_F(Overlays, LongWaitTextAppearsAndGoes) {
  config()["loading"]["longTimer"] = 12000;
  LoadingPopup overlay(*manager, "sending_score");
  overlay.show();
  // With the timer set to 12000 the text is still absent 12150 ms after the show and present at
  // 12250 ms, so it comes a little later than the configured value.
  harness().advance(12150);
  EXPECT_FALSE(hasLongText(overlay));
  harness().advance(100);
  ASSERT_TRUE(hasLongText(overlay));
  EXPECT_EQ(linesWith({"LOADING", "Launch transition"}), 1u);
  // The text goes at once, without waiting for the overlay's fade-out.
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
  // Runs well past the 12000 ms timer, to show that the hide cancelled it.
  harness().advance(20000);
  EXPECT_FALSE(hasLongText(overlay));
}

TEST_F(Overlays, CloseCurrentPopupHidesTheOneShownLast) {
  manager->closeLoadingOverlay();  // none shown yet: nothing happens
  LoadingPopup first(*manager), second(*manager);
  first.show();
  second.show();
  // Longer than the 200 ms minimum, so the close below takes effect at once instead of being
  // deferred.
  harness().advance(250);
  manager->closeLoadingOverlay();
  EXPECT_TRUE(first.active);
  EXPECT_FALSE(second.active);
  // The app shell reaches it through the popup hooks.
  first.show();
  harness().advance(250);
  services_.shell.popups->closeLoadingOverlay();
  EXPECT_FALSE(first.active);
}

TEST_F(Overlays, LoadingBackdropSwallowsTaps) {
  int below = 0;
  // Covers the whole 320 by 568 screen and is made before the overlay, so it lies beneath it and
  // would count a tap that got through.
  auto under = harness().app().display().newRect(nullptr, 160, 284, 320, 568);
  under->addTapListener([&](const engine::TapEvent&) {
    ++below;
    return true;
  });
  LoadingPopup overlay(*manager);
  overlay.show();
  harness().advance(250);
  harness().tap(100, 100);
  EXPECT_EQ(below, 0);
}

TEST_F(Overlays, UnderTopbarMovesByTheTopBarHeight) {
  startPopups("ipad", kResources);
  LoadingPopup overlay(*manager);
  // The move is relative to where the group stands: 0 to 74, then 74 to 148. Calling it twice on
  // one overlay shifts it twice.
  overlay.underTopbar();
  EXPECT_DOUBLE_EQ(overlay.group->y, 74);
  overlay.underTopbar();
  EXPECT_DOUBLE_EQ(overlay.group->y, 148);
}

// The loading animation's drawing in one overlay's layout.
std::size_t picturesIn(const LoadingPopup& overlay) {
  // Gives 0 both for a missing group and for an empty one, so a test that cares about the
  // difference checks the group itself.
  engine::Group* mask = overlay.sceneFiller ? overlay.sceneFiller->getGroup("loading_mask") : nullptr;
  return mask ? mask->numChildren() : 0;
}

double discAngle(const PopupManager& manager) {
  Animation* animation = manager.loading().animation();
  // NAN makes a later EXPECT_NEAR fail, so a missing animation or bone cannot pass for an angle.
  if (!animation || !animation->skeleton) return NAN;
  const engine::Bone* disc = animation->skeleton->findBone("disc");
  // Adding 360 before the remainder brings a negative rotation into range: -30 becomes 330.
  return disc ? std::fmod(disc->worldRotation() + 360, 360) : NAN;
}

TEST_F(Overlays, LoadingAnimationPlaysWhileShownAndIsMadeAgainForTheNextShowing) {
  LoadingPopup overlay(*manager, "login");
  EXPECT_EQ(manager->loading().animation(), nullptr) << "nothing before the first show";
  overlay.show();
  Animation* first = manager->loading().animation();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(manager->loading().launched());
  // The pictures go into a group that belongs to the overlay's layout, which is why that group
  // outlives the animation.
  EXPECT_EQ(first->groupAnim.get(), overlay.sceneFiller->getGroup("loading_mask"));
  harness().advance(20);
  EXPECT_EQ(picturesIn(overlay), 6u) << "halo, disc, shine and three notes";
  auto disc = first->skeleton->picture("disc", "disc");
  ASSERT_NE(disc, nullptr);
  EXPECT_DOUBLE_EQ(disc->width(), 100) << "drawn at half the skeleton's size";

  // Driven by the overlays' own frame listener: a full turn of the disc takes 1.2 s.
  const double start = discAngle(*manager);
  harness().advance(300);
  // 300 ms of a 1200 ms turn is 90 degrees, and the tolerance of 6 degrees equals 20 ms of
  // turning. Adding 360 handles a turn past zero: from 350 to 80 gives 80 - 350 + 360 = 90.
  EXPECT_NEAR(std::fmod(discAngle(*manager) - start + 360, 360), 90, 6);

  // The animation is removed as soon as the hide takes effect, before the fade-out has had time to
  // run.
  overlay.hide();
  EXPECT_EQ(manager->loading().animation(), nullptr);
  EXPECT_FALSE(manager->loading().launched());
  ASSERT_NE(overlay.sceneFiller->getGroup("loading_mask"), nullptr) << "the layout's group stays";
  EXPECT_EQ(picturesIn(overlay), 0u);
  harness().advance(300);

  overlay.show();
  ASSERT_NE(manager->loading().animation(), nullptr);
  harness().advance(20);
  EXPECT_EQ(picturesIn(overlay), 6u) << "drawn again in the kept layout";
}

TEST_F(Overlays, TwoOverlaysShareOneAnimation) {
  LoadingPopup first(*manager), second(*manager);
  first.show();
  harness().advance(100);
  second.show();
  Animation* shared = manager->loading().animation();
  ASSERT_NE(shared, nullptr);
  harness().advance(20);
  EXPECT_EQ(shared->groupAnim.get(), first.sceneFiller->getGroup("loading_mask"))
      << "drawn where it was made: the overlay shown first";
  EXPECT_EQ(picturesIn(first), 6u) << "launched twice, drawn once";
  EXPECT_EQ(picturesIn(second), 0u);

  // Takes the second overlay past its own 200 ms minimum, so its hide is not deferred.
  harness().advance(200);
  second.hide();
  EXPECT_EQ(manager->loading().animation(), nullptr) << "hiding either overlay removes it for both";
  EXPECT_EQ(picturesIn(first), 0u);
  EXPECT_TRUE(first.active);
  first.hide();
  harness().advance(300);
}

TEST_F(Overlays, DestroyedOverlayTakesTheAnimationDrawnInIt) {
  auto first = std::make_unique<LoadingPopup>(*manager);
  LoadingPopup second(*manager);
  first->show();
  second.show();
  harness().advance(20);
  // The animation draws into a group of this overlay's layout. It has to go with the overlay, or
  // the manager would keep an animation whose group is gone, even though the second overlay is
  // still up.
  first.reset();
  EXPECT_EQ(manager->loading().animation(), nullptr);
  harness().advance(250);  // the frame listener finds nothing to drive
  second.hide();
  harness().advance(300);
  // The animation is made by a show, so the surviving overlay has to be hidden and shown again to
  // get one.
  second.show();
  harness().advance(20);
  EXPECT_EQ(picturesIn(second), 6u) << "made anew in the overlay still alive";
}

std::string sourceFile(const std::string& name) {
  // A file that cannot be opened yields an empty string, not an error.
  std::ifstream in(kResources.locate(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Overlays on a scratch resource folder that holds only what a case gives it.
class ScratchOverlays : public PopupFixture {};

TEST_F(ScratchOverlays, OverlayWorksWithoutItsAnimation) {
  struct Case {
    const char* what;
    bool skeletalAnims;
    bool skeletonFile;
    bool made;
  };
  // With the switch off, no animation is made although its skeleton is there. With the skeleton
  // missing, the animation object is made but not launched. In both cases nothing is drawn and the
  // overlay still fades in, hides and answers as usual.
  const Case cases[] = {{"switch off", false, true, false}, {"no skeleton file", true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startPopups("iphone5");
    // Both cases need the overlay's layout; it is copied in because the scratch folder starts
    // without it.
    writeResource("data/screens/loading_popup/iphone5.json", sourceFile("data/screens/loading_popup/iphone5.json"));
    if (c.skeletonFile) {
      const std::string skeleton = "assets/anims/loading_mask/loading_mask.json";
      writeResource(skeleton, sourceFile(skeleton));
    }
    config()["skeletalAnims"] = c.skeletalAnims;
    LoadingPopup overlay(*manager, "login");
    std::vector<Values> answers;
    overlay.show(nullptr, [&](const Values& v) { answers.push_back(v); });
    EXPECT_EQ(manager->loading().animation() != nullptr, c.made);
    EXPECT_FALSE(manager->loading().launched());
    harness().advance(250);
    EXPECT_EQ(picturesIn(overlay), 0u);
    EXPECT_DOUBLE_EQ(overlay.group->alpha, 1);
    overlay.hide();
    harness().advance(250);
    EXPECT_EQ(answers, (std::vector<Values>{Values{false}}));
  }
}

TEST_F(Overlays, SplashShowsAtOnceAndFades) {
  // Set before the splash is built, because its title shows this name.
  config()["appName"] = "Vantrel";
  installSplashScreen(services_);
  // The shell holds the general hooks type; the cast reaches splash(), and a reference cast throws
  // if another type was installed.
  auto& hooks = dynamic_cast<SplashScreenHooks&>(*services_.shell.splash);
  SplashScreenPopup& splash = hooks.splash();
  EXPECT_DOUBLE_EQ(splash.group->alpha, 0);
  EXPECT_FALSE(splash.hide());
  EXPECT_TRUE(splash.show());
  EXPECT_DOUBLE_EQ(splash.group->alpha, 1) << "no fade-in";
  EXPECT_TRUE(hooks.isVisible());
  EXPECT_FALSE(splash.show());
  EXPECT_TRUE(splash.hide());
  EXPECT_FALSE(splash.hide());
  // Visibility ends when the hide starts, not when the fade does: 100 ms later the splash is still
  // partly drawn.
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

// Start-up asks the splash to go before anything is on screen: it stays until the
// first scene has arrived and it has been drawn for its minimum time, then fades.
TEST_F(Overlays, StartUpHideHoldsTheSplashUntilTheFirstSceneIsOnScreen) {
  // The first case switches scene right after the hide, so the minimum time is what holds the
  // splash, checked 20 ms before it ends. In the second no scene comes for 1000 ms, so the missing
  // scene holds it.
  struct Case {
    const char* what;
    double sceneAfter;  // ms from the hide to the first scene's switch
    double heldUntil;   // ms from the hide during which it is fully shown
  } cases[] = {{"scene switched to at once", 0, SplashScreenPopup::kMinimumMs - 20},
               {"scene still being chosen", 1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startPopups("iphone5", kResources);
    engine::SceneLibrary library(harness().loop(), harness().display(), harness().app().transitions());
    library.registerScene("first", [] { return std::make_unique<engine::Scene>(); });
    services_.sceneLibrary = &library;
    installSplashScreen(services_);
    SplashHooks& hooks = *services_.shell.splash;
    SplashScreenPopup& splash = dynamic_cast<SplashScreenHooks&>(hooks).splash();
    hooks.show();
    hooks.hide();
    if (c.sceneAfter == 0) library.gotoScene("first");
    harness().advance(c.heldUntil);
    EXPECT_DOUBLE_EQ(splash.group->alpha, 1);
    EXPECT_TRUE(hooks.isVisible());
    if (c.sceneAfter > 0) library.gotoScene("first");
    harness().advance(100);
    EXPECT_LT(splash.group->alpha, 1) << "fading";
    // Long enough for whatever is left of the minimum time plus the whole fade.
    harness().advance(SplashScreenPopup::kMinimumMs + SplashScreenPopup::kFadeMs);
    EXPECT_DOUBLE_EQ(splash.group->alpha, 0);
    EXPECT_FALSE(hooks.isVisible());
    // The library is local to this pass and services_ holds a plain pointer to it. The splash goes
    // first, then the pointer is cleared, so neither is left referring to a destroyed library.
    services_.shell.splash.reset();
    services_.sceneLibrary = nullptr;
  }
}

}  // namespace
}  // namespace vantrel::testing
