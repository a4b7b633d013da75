// The popup and overlay layouts on every device the game runs on: the card sits
// on the screen, its close zone stays off the card, nothing overlaps.
#include <algorithm>
#include <filesystem>
#include <string>

#include "../game_resources.hpp"
#include "engine/display/display_object.hpp"
#include "popup_fixture.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/splash_screen_popup.hpp"

namespace vantrel::testing {
namespace {

const engine::ResourceFolders& kResources = gameResources();

struct Device {
  const char* profile;
  int outputWidth, outputHeight;
};
const Device kDevices[] = {{"iphone5", 320, 568},
                           {"iphone", 320, 480},
                           {"ipad", 383, 511},
                           {"android-long", 320, 568},
                           {"android-large", 320, 512}};

// Has no SetUp of its own, so a test picks its device with startOn before it touches the manager.
class PopupLayouts : public PopupFixture {
 protected:
  void startOn(const Device& device) {
    // Replaces the running app and its popups, so pointers taken from an earlier start must not be
    // used afterwards.
    startAsTheGame(device.profile, kResources, device.outputWidth, device.outputHeight);
  }

  engine::Bounds boundsOf(SceneFiller& filler, const std::string& name) {
    // Layouts keep elements and groups under separate lookups; "loading_mask", for one, is a
    // group. A name found in neither records a failure and gives default bounds, so the remaining
    // checks still run.
    engine::DisplayObject* object = filler.getElement(name);
    if (!object) object = filler.getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }
};

TEST_F(PopupLayouts, CardsFitTheScreenAndTheirCloseZoneStaysAboveThem) {
  struct PopupCase {
    const char* name;
    Value data;
    // Checked against the card's bounds, not the screen's, so a part that sticks out of the card
    // fails even if it is still visible.
    std::vector<const char*> onCard;  // elements that must lie on the card
  };
  const PopupCase popups[] = {
      {"message",
       {{"popup_txt", "error_no_internet"}, {"btn_txt", "popup_ok"}},
       {"illustration", "message", "ok_btn", "close_btn"}},
      {"simple",
       {{"popup_txt", "error_not_enough_coins"}, {"btn_txt_left", "popup_ok"}, {"btn_txt_right", "popup_no"}},
       {"question", "left_btn", "right_btn", "close_btn"}},
  };
  for (const Device& device : kDevices) {
    for (const PopupCase& popupCase : popups) {
      SCOPED_TRACE(std::string(device.profile) + " " + popupCase.name);
      // A new app for each pairing of device and popup, so nothing left open by one case can
      // affect the next.
      startOn(device);
      Answers answers;
      auto popup = manager->show(popupCase.name, popupCase.data, answers.callback());
      ASSERT_NE(popup, nullptr);
      // Lets the popup finish opening before its parts are measured and tapped.
      harness().advance(300);
      SceneFiller& filler = *popup->sceneFiller;
      const engine::Bounds card = boundsOf(filler, "card");
      expectInside(card, screen(), "card");
      for (const char* element : popupCase.onCard) expectInside(boundsOf(filler, element), card, element);

      // The top of the popup: the card, or a badge standing out of it.
      double top = card.yMin;
      // y grows downwards, so the smaller yMin is the higher edge. With a card starting at 100 and
      // a badge at 80, top is 80 and the close zone has to end between 40 and 80.
      if (engine::DisplayObject* badge = filler.getElement("badge")) top = std::min(top, badge->contentBounds().yMin);
      const engine::Bounds zone = boundsOf(filler, "touchzone_close");
      EXPECT_LE(zone.yMax, top) << "the close zone must not take taps meant for the card";
      EXPECT_GE(zone.yMax, top - 40) << "the close zone reaches the card";
      EXPECT_LE(boundsOf(filler, "close_btn").yMin, card.yMin + 30);

      // A tap on the card's top edge leaves it open; a tap above it closes it.
      harness().tap((card.xMin + card.xMax) / 2, card.yMin + 4);
      harness().advance(300);
      EXPECT_TRUE(popup->active);
      harness().tap((zone.xMin + zone.xMax) / 2, (zone.yMin + zone.yMax) / 2);
      harness().advance(300);
      EXPECT_FALSE(popup->active);
      // One answer after both taps, so the tap on the card sent none.
      EXPECT_EQ(answers.calls.size(), 1u);
    }
  }
}

TEST_F(PopupLayouts, OverlaysKeepTheirPartsApart) {
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.profile);
    startOn(device);
    {
      // The inner block destroys the overlay before the next device's start replaces the manager
      // it was built on.
      LoadingPopup overlay(*manager, "loading_long");
      overlay.show();
      harness().advance(300);
      SceneFiller& filler = *overlay.sceneFiller;
      const engine::Bounds animation = boundsOf(filler, "loading_mask");
      const engine::Bounds message = boundsOf(filler, "loading_message");
      // The group takes its size from the pictures in it, so a height above 0 shows that the
      // animation was launched and drawn.
      EXPECT_GT(animation.height(), 0) << "the animation is drawn";
      expectInside(animation, screen(), "animation");
      expectInside(message, screen(), "message");
      EXPECT_LT(animation.yMax, message.yMin);
      // After 300 ms the long-wait text is not on screen yet, so there is no object to measure;
      // its position is read from the layout data instead.
      const Value* longText = screens().findFrame("loading_long", "loading_popup");
      ASSERT_NE(longText, nullptr);
      EXPECT_GT((*longText)["y"].get<double>(), message.yMax) << "the long-wait text goes under the message";
      EXPECT_LT((*longText)["y"].get<double>(), screen().yMax);
      // The 300 ms above exceed the overlay's minimum time, so this hide is not deferred.
      overlay.hide();
      harness().advance(300);
    }
    config()["appName"] = "Vantrel";
    SplashScreenPopup splash(ui());
    // Shown without a fade-in, so it can be measured with no time advanced.
    splash.show();
    const engine::Bounds logo = boundsOf(*splash.sceneFiller, "logo");
    const engine::Bounds title = boundsOf(*splash.sceneFiller, "splash_title");
    const engine::Bounds bar = boundsOf(*splash.sceneFiller, "title_bar");
    expectInside(logo, screen(), "logo");
    expectInside(bar, screen(), "title bar");
    EXPECT_LT(logo.yMax, title.yMin);
    // Allows the title to run into the bar by less than 2 units: with the bar at 100, the title
    // must end above 102.
    EXPECT_LT(title.yMax, bar.yMin + 2);
  }
}

TEST_F(PopupLayouts, EveryMessageIllustrationHasItsPicture) {
  // One device is enough, as this test is about the pictures being there and not about where they
  // sit.
  startOn(kDevices[0]);
  for (const char* logo :
       {"assets/popups/small_popup/connexion/illu_connexion.png",
        "assets/popups/small_popup/no_life/illu_plusdevies.png",
        "assets/popups/small_popup/no_friends/illu_no_friends.png",
        "assets/popups/small_popup/need_coins/illu_plusdepieces.png", "assets/popups/reward_100/illu_reward_100.png"}) {
    SCOPED_TRACE(logo);
    // Looks for the file itself, so a missing picture is reported by its path; the check for the
    // illustration element below covers the layout.
    EXPECT_TRUE(harness().app().files().exists(logo, engine::Folder::Resource))
        << "rasterised from art/ by the vantrel_art target";
    auto popup = manager->show("message", {{"popup_logo", logo}, {"popup_txt", "error_unknown"}});
    ASSERT_NE(popup, nullptr);
    harness().advance(300);
    ASSERT_NE(popup->sceneFiller->getElement("illustration"), nullptr);
    // Closes this popup and lets it finish before the next picture is shown in a new one.
    manager->closeCurrentPopup();
    harness().advance(300);
  }
}

}  // namespace
}  // namespace vantrel::testing
