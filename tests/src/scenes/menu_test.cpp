// The start menu through the harness with its real layout: what a showing decides
// (session file, social flag, replay bubble), the social sign-in with its overlay
// cap, the ways on, the backend switch and the back key.
#include "scenes/menu.hpp"

#include "core/enums.hpp"
#include "engine/native/fake_native.hpp"
#include "menu_fixture.hpp"
#include "scenes/create_account.hpp"
#include "scenes/login.hpp"

namespace vantrel::testing {
namespace {

// Runs the start menu against canned backend and social-network answers. A test calls startMenu,
// sets the files, flags, config and answers that the showing or a tap will meet, opens the menu,
// then advances the clock and reads the scene, the session file, the player's flags and the
// requests sent. Answers have to be queued before the step that uses them, since a showing can
// sign in without a tap. Table cases call startMenu again because they count requests and log-outs
// from zero.
constexpr double kBubbleY = 506, kBubbleDown = 516;  // the iphone5 frame "bulle_group"

class MenuTest : public MenuFixture {
 protected:
  Menu* menu() { return scene<Menu>("menu"); }
  // Null can mean no menu scene, no filler or no bubble group, so the first test asserts the menu
  // before it reads a null as a removed bubble.
  engine::Group* bubble() {
    return menu() && menu()->filler() ? menu()->filler()->getGroup(Menu::kBubbleGroup) : nullptr;
  }
  // The id "u1" differs from the "u7" of the saved session file, so the file found at the end
  // tells which of the two sign-ins took place.
  void answerSocialSignIn() {
    answer("/users", 201, {{"objectId", "u1"}, {"sessionToken", "r:social"}, {"username", "fb_1"}});
  }
  // Also false once there is no menu scene, so it can be asked after the switch to home.
  bool overlayUp() { return menu() && menu()->overlay().active; }
};

TEST_F(MenuTest, EachShowingDecidesBetweenTheSessionFileTheSocialFlagAndTheBubble) {
  struct Case {
    const char* what;
    bool sessionFile;
    bool socialFlag;
    Value params;
    const char* lands;  // the scene after the showing
    bool socialSignIn;
    bool bubbleBounces;
    bool bubbleKept;
  };
  // Either the file or the flag leads home, and the file wins; "tuto" decides only the bubble. In
  // the first row the bubble is kept but stays still, because the player is already on the way
  // home. In the third the flag alone costs one social log-in and one /users request.
  const Case cases[] = {
      {"session file and social flag: the file wins", true, true, Value{{"tuto", true}}, "home", false, false, true},
      {"session file after a plain showing", true, false, nullptr, "home", false, false, false},
      {"social flag of a failed start-up reconnect", false, true, nullptr, "home", true, false, false},
      {"back from the tutorial", false, false, Value{{"tuto", true}}, "menu", false, true, true},
      {"from a form: the bubble goes", false, false, nullptr, "menu", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startMenu();
    if (c.sessionFile) writeSessionFile({{"objectId", "u7"}, {"sessionToken", "r:saved"}});
    player->isFacebookConnectedFlag = c.socialFlag;
    // Queued even where no sign-in is due: a /users count of 0 then shows that the menu did not
    // ask.
    answerSocialSignIn();
    // The 0 leaves the clock at the showing, so the advance below measures the bounce from its
    // start.
    open("menu", c.params, 0);
    ASSERT_NE(menu(), nullptr);
    harness().advance(Menu::kBounceMs);
    EXPECT_EQ(network->logouts, 2) << "the device leaves the social network at both phases";
    EXPECT_EQ(network->permissions.size(), c.socialSignIn ? 1u : 0u) << "social log-ins";
    EXPECT_EQ(bubble() != nullptr, c.bubbleKept);
    if (c.bubbleKept) {
      // After one stage a bouncing bubble is at its lowest point, 516, and a still one is at 506.
      // The ten units between them make a tolerance of 2 enough to tell them apart.
      EXPECT_NEAR(bubble()->y, c.bubbleBounces ? kBubbleDown : kBubbleY, 2);
    }
    harness().advance(1000);
    EXPECT_EQ(scenes().currentScene(), c.lands);
    if (std::string(c.lands) == "home") {
      EXPECT_FALSE(overlayUp()) << "the overlay goes once the session is installed";
      // Has to stop the test when there is no file, as the next line dereferences the result.
      ASSERT_TRUE(sessionFile());
      EXPECT_EQ(field(*sessionFile(), "objectId"), c.sessionFile ? "u7" : "u1");
    }
    EXPECT_EQ(sent("/users").size(), c.socialSignIn ? 1u : 0u);
    // A sign-in made by the showing leaves the flag as it was: still false when the session file
    // alone led home.
    EXPECT_EQ(player->isFacebookConnectedFlag, c.socialFlag);
  }
}

TEST_F(MenuTest, AnUnusableSessionFileIsRemovedAndCountsAsNone) {
  startMenu();
  // The text lacks its closing brace and does not parse. The mere presence of a file must not send
  // the player home.
  ASSERT_TRUE(engine::writeFileAtomic(documents() / "connection_cookie.json", "{\"objectId\": 3"));
  open("menu", Value{{"tuto", true}});
  EXPECT_EQ(scenes().currentScene(), "menu");
  EXPECT_FALSE(std::filesystem::exists(documents() / "connection_cookie.json"));
  EXPECT_NE(bubble(), nullptr);
}

TEST_F(MenuTest, TheBubbleBouncesWhileItLivesAndAPlainShowingRemovesItForGood) {
  startMenu();
  open("menu", Value{{"tuto", true}}, 0);
  // In-sine down in 375 ms, out-sine up in 375 ms, again; each stage starts a frame
  // after the last. Halfway down in-sine has gone 29 % of the way (linear: 50 %),
  // halfway up out-sine 71 %.
  struct Sample {
    // The times count from the showing, not from the sample before.
    double at, low, high;
  };
  // At 190 ms in-sine gives 1 - cos(90° * 190 / 375) = 0.30, so y is about 509, inside 507.8 to
  // 510, while linear motion would be at 511. At 590 ms, some 200 ms into the way up, out-sine is
  // between 508 and 509 and linear motion would still be above 510.
  const Sample cycle[] = {
      {0, kBubbleY, kBubbleY}, {190, 507.8, 510},        {400, 515, kBubbleDown}, {590, kBubbleY + 1, kBubbleY + 4},
      {780, kBubbleY, 507},    {1170, 515, kBubbleDown}, {1550, kBubbleY, 507}};
  double at = 0;
  for (const Sample& sample : cycle) {
    // advance takes a step, not a point in time: from the sample at 400 to the one at 590 it is
    // 190 ms.
    harness().advance(sample.at - at);
    at = sample.at;
    ASSERT_NE(bubble(), nullptr);
    EXPECT_GE(bubble()->y, sample.low - 0.01) << "at " << sample.at << " ms";
    EXPECT_LE(bubble()->y, sample.high + 0.01) << "at " << sample.at << " ms";
  }
  EXPECT_TRUE(menu()->tutoFlag());

  open("login");
  open("menu");  // the login form's back key: no parameters
  EXPECT_EQ(bubble(), nullptr);
  EXPECT_EQ(shownElement("bubble_text"), nullptr);
  // A second return, this time with the parameter that keeps the bubble on a first showing. It
  // stays away because the plain showing removed the group itself and did not just hide it.
  open("login");
  open("menu", Value{{"tuto", true}}, 1000);
  EXPECT_EQ(bubble(), nullptr) << "gone for the scene's life";
}

TEST_F(MenuTest, SocialSignInButtonOutcomes) {
  struct Case {
    const char* what;
    bool simulator;
    bool refused;
    int status;  // of the backend's answer
    Value body;
    const char* request;  // the path sent, "" for none
    const char* lands;
    const char* popup;  // text key shown, "" for none
  };
  // The last two rows differ in the backend's code alone: 202 has a text of its own, while 141
  // falls back to the general log-in error. A refusal by the network ends earlier, with no request
  // and no popup.
  const Case cases[] = {
      {"social log-in and facebook_connect", false, false, 201, Value{{"objectId", "u1"}, {"sessionToken", "r:social"}},
       "/users", "home", ""},
      {"the simulator signs in with its account", true, false, 200,
       Value{{"objectId", "u2"}, {"sessionToken", "r:sim"}}, "/login", "home", ""},
      {"the network refuses", false, true, 200, Value::object(), "", "menu", ""},
      {"the backend refuses with a code no table holds", false, false, 400, Value{{"code", 141}, {"error", "failed"}},
       "/users", "menu", "error_login_failed"},
      {"the backend refuses with a known code", false, false, 400, Value{{"code", 202}, {"error", "taken"}}, "/users",
       "menu", "error_username_taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startMenu();
    // Written after startMenu, which begins with a fresh configuration, and before the tap that
    // reads it.
    config()["simulator"] = c.simulator;
    config()["simulatorAccount"] = {{"username", "sim"}, {"password", "sim-pass"}};
    if (c.refused) network->loginAnswer = FakeSocialNetwork::refusal();
    // Both paths get the same answer, so the outcome cannot hint at the path taken; the request
    // counts below show it.
    answer("/users", c.status, c.body);
    answer("/login", c.status, c.body);
    open("menu", Value{{"tuto", true}});
    ASSERT_TRUE(tapShown("buttonConnectFb"));
    EXPECT_TRUE(overlayUp());
    // The simulator's log-in answers at once; a network answers later.
    EXPECT_EQ(menu()->pending(), !c.simulator);
    harness().advance(1000);
    EXPECT_EQ(scenes().currentScene(), c.lands);
    EXPECT_FALSE(overlayUp());
    // A sign-in counts as done only if it lands home, so this one value drives the checks of the
    // flag, the picture, the session file and the analytics event. They must change together, for
    // the simulator's account too.
    const bool signedIn = std::string(c.lands) == "home";
    EXPECT_EQ(player->isFacebookConnectedFlag, signedIn);
    EXPECT_EQ(player->useFacebookPicture, signedIn);
    EXPECT_EQ(sessionFile().has_value(), signedIn);
    const bool sendsSocial = std::string(c.request) == "/users";
    EXPECT_EQ(sent("/users").size(), sendsSocial ? 1u : 0u);
    EXPECT_EQ(sent("/login").size(), std::string(c.request) == "/login" ? 1u : 0u);
    if (sendsSocial) {
      // The backend identifies the player by the authData entry, so the network's id and the
      // expiry date, as ISO 8601 text in UTC, must arrive there unchanged.
      const Value body = sent("/users")[0];
      EXPECT_EQ(body["authData"]["facebook"]["id"], "10205");
      EXPECT_EQ(body["authData"]["facebook"]["expiration_date"], "2030-01-01T00:00:00Z");
    }
    if (c.simulator) {
      EXPECT_EQ(sent("/login")[0], (Value{{"username", "sim"}, {"password", "sim-pass"}}));
    }
    // The message popup adds the code after the text.
    if (*c.popup)
      EXPECT_EQ(popupText().rfind(translated(c.popup), 0), 0u) << popupText();
    else
      EXPECT_EQ(popupText(), "");
    const bool event =
        std::find(analytics.events.begin(), analytics.events.end(), "Login:Facebook") != analytics.events.end();
    EXPECT_EQ(event, signedIn);
  }
}

TEST_F(MenuTest, TheOverlayGoesAfterFiveSecondsAndALateSignInLeavesAPlayerWhoMovedOn) {
  for (const bool movesOn : {false, true}) {
    SCOPED_TRACE(movesOn);
    startMenu();
    // Without its canned answer the profile request stays open until the test answers it by hand
    // below.
    network->answers.erase("me");  // the profile comes late
    answer("/users", 201, {{"objectId", "u1"}, {"sessionToken", "r:late"}});
    open("menu", Value{{"tuto", true}});
    ASSERT_TRUE(tapShown("buttonConnectFb"));
    // Looks 100 ms before the cap; the next step of 400 ms ends 300 ms after it.
    harness().advance(Menu::kSocialCapMs - 100);
    EXPECT_TRUE(overlayUp());
    harness().advance(400);
    EXPECT_FALSE(overlayUp()) << "the screen is usable again";
    // The cap takes away the overlay, not the sign-in, which is still waiting for the profile.
    EXPECT_TRUE(menu()->pending());
    if (movesOn) {
      ASSERT_TRUE(tapShown("buttonCreateAccount"));
      // The form has to be the current scene before the profile arrives, or the late sign-in would
      // still find the menu and go home.
      harness().advance(500);
      ASSERT_EQ(scenes().currentScene(), "create_account");
    }
    // The profile lets the sign-in go on to /users and store its session in both runs. Only the
    // switch to home depends on whether the menu is still showing.
    network->answer(R"({"id": "10205"})");
    harness().advance(1000);
    EXPECT_TRUE(sessionFile()) << "the sign-in itself went on";
    EXPECT_EQ(scenes().currentScene(), movesOn ? "create_account" : "home");
  }
}

TEST_F(MenuTest, ButtonsLeadToTheFormsAndTheReplayZoneToTheTutorial) {
  const std::pair<const char*, const char*> ways[] = {{"buttonCreateAccount", "create_account"},
                                                      {"buttonAlreadyRegistered", "login"},
                                                      {"replay_touchzone", "tutorial"}};
  for (const auto& [control, target] : ways) {
    SCOPED_TRACE(control);
    startMenu();
    // A recording scene takes the tutorial's place and writes its parameters and phases to shown.
    probe("tutorial");
    open("menu", Value{{"tuto", true}});
    ASSERT_TRUE(tapShown(control));
    harness().advance(500);
    EXPECT_EQ(scenes().currentScene(), target);
    if (std::string(target) == "tutorial") {
      // One entry with the parameters, then one for the "did" phase: the replay starts the
      // tutorial at step 1.
      EXPECT_EQ(shown, (std::vector<std::string>{"tutorial {\"stepTuto\":1}", "tutorial did"}));
    }
    EXPECT_EQ(requestCount(), 0u);
  }
}

TEST_F(MenuTest, TheDebugSwitchFlipsTheBackendPairAndSaysSo) {
  startMenu();
  config()["debug"] = true;
  open("menu", Value{{"tuto", true}});
  // The first tap leads to "dev" and the second back to "prod", so the loop covers both directions
  // of the switch on one menu.
  for (const char* server : {"dev", "prod"}) {
    SCOPED_TRACE(server);
    ASSERT_TRUE(tapShown("change_parse_srv"));
    harness().advance(400);
    EXPECT_EQ(config()["parseServer"], server);
    EXPECT_EQ(popupText(), std::string("Nouveau serveur Parse: ") + server);
    services_.serverAPI->init();  // the next init takes the pair
    EXPECT_EQ(services_.serverAPI->appId(), std::string(server) + "-app");
    // Closed so that the next pass can tap the button again and read its own message.
    popupManager(services_.shell)->closeCurrentPopup();
    harness().advance(400);
  }
  // Without debug there is no such button.
  startMenu();
  open("menu", Value{{"tuto", true}});
  EXPECT_EQ(shownElement("change_parse_srv"), nullptr);
  EXPECT_EQ(config()["parseServer"], "prod");
}

TEST_F(MenuTest, TheBackKeyAsksBeforeLeavingOnAndroidOnly) {
  for (const bool android : {false, true}) {
    SCOPED_TRACE(android);
    startMenu();
    config()["android"] = android;
    open("menu", Value{{"tuto", true}});
    services_.keysManager->onBackKey();
    harness().advance(400);
    PopupManager* manager = popupManager(services_.shell);
    // Without a manager, the missing popup of the other platforms would prove nothing.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->currentPopup() != nullptr, android);
    if (android) {
      EXPECT_EQ(popupText(), translated("popup_exit_game"));
    }
  }
}

}  // namespace
}  // namespace vantrel::testing
