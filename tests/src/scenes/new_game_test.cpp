// The new-match screen through the harness with its real layouts: the friend rows,
// the A/B order of the two opponent buttons, random and friend matches created and
// launched (or not, once the player has left), the no-lives path into the lives
// popup, other errors, the social-network path and the way back.
#include "scenes/new_game/new_game.hpp"

#include "engine/display/text.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "new_match_fixture.hpp"
#include "popups/message_popup.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel::testing {
namespace {

// Plays the new-match screen from a tap to the backend and back. A test calls startNewMatch, adds
// friends and canned answers, and calls open; it then taps parts by their layout names, advances
// the clock and reads the sent bodies, the popups, the player's games and the current scene.
// Friends, experiments and a replaced scene factory must be in place before open, which builds the
// screen from them. Buttons lock on a tap and come back when the last popup of their path closes,
// so many tests check the lock between two steps.
class NewGameTest : public NewMatchFixture {
 protected:
  // The probes put recording scenes in place of three the screen can lead to, so a switch is noted
  // in shown without the real scene being built. The 400 ms let the showing finish before a test
  // taps.
  void open() {
    probe("choose_category");
    probe("game_loading");
    probe("invit_friend");
    ASSERT_TRUE(scenes().switchScene("new_game", 0));
    harness().advance(400);
    ASSERT_NE(screen(), nullptr);
  }
  NewGame* screen() { return dynamic_cast<NewGame*>(library().scene("new_game")); }
  // Needs an opened screen, since neither pointer is checked here.
  SceneFiller& filler() { return *screen()->filler(); }
  // Elements and groups are looked up separately. An element wins if both have the name, and null
  // means that neither does.
  engine::DisplayObject* part(const std::string& name) {
    engine::DisplayObject* o = filler().getElement(name);
    return o ? o : filler().getGroup(name);
  }
  std::string shownText(const std::string& name) {
    auto* t = dynamic_cast<engine::Text*>(harness().find(name).get());
    return t ? t->text() : "<none>";
  }
  // The message popup's body as shown.
  std::string messageText() {
    // Another popup class, no popup at all and a missing text all end in the same marker, which
    // shows up readably in a failed comparison.
    auto* popup = dynamic_cast<MessagePopup*>(popups->currentPopup());
    auto* body =
        popup && popup->sceneFiller ? dynamic_cast<engine::Text*>(popup->sceneFiller->getElement("message")) : nullptr;
    return body ? body->text() : "<no message>";
  }
  // The new-match screen with the test's friends lookup over the real factory's.
  void lookUpFriendsWith(std::function<void(std::function<void(bool, const Value&)>)> lookup) {
    // Needs startNewMatch first, which installs the popup manager this object works on and clears
    // any earlier connection. NewGame receives a bare pointer, so the fixture stays the owner.
    connection = std::make_unique<PopupConnectionUi>(services_.shell, harness().app().loop());
    // Replaces how the scene is built, so it has to come before open; a screen that already exists
    // would keep its old lookup.
    scenes().setFactory("new_game", [this, lookup] {
      return std::make_unique<NewGame>(NewGame::Context{.ui = popupContextOf(services_),
                                                        .popups = popups,
                                                        .player = *player,
                                                        .scenes = scenes(),
                                                        .keys = services_.keysManager.get(),
                                                        .analytics = analytics,
                                                        .backend = services_.serverAPI.get(),
                                                        .abTester = services_.abTester,
                                                        .connection = connection.get(),
                                                        .playingFriends = lookup});
    });
  }
  // Rows count from 1: with Bob added before Eve, row 2 is Eve. The tap goes to the middle of the
  // name as laid out. False means that the grid has no such row, not that the tap was ignored.
  bool tapFriend(int row) {
    engine::DisplayObject* name = screen()->friendsGrid()->getElement(row, "username");
    if (!name) return false;
    const engine::Bounds b = name->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
  }
};

TEST_F(NewGameTest, FriendRowsCloseTheCardOnTheLastOneAndCountWinsInWords) {
  startNewMatch();
  struct Case {
    std::vector<long long> wins;
    std::vector<std::string> pictures, texts;
  };
  // 0 and 1 both take the singular "win", and 2 and 7 take "wins". A lone friend is first and last
  // at once and gets the "bottom" picture, which closes the card.
  const Case cases[] = {
      {{}, {}, {}},
      {{1}, {"bottom"}, {"win"}},
      {{0, 2, 7}, {"middle", "middle", "bottom"}, {"win", "wins", "wins"}},
  };
  for (const Case& c : cases) {
    player->friends.clear();
    for (std::size_t i = 0; i < c.wins.size(); ++i)
      addFriend("f" + std::to_string(i), "F" + std::to_string(i), c.wins[i]);
    // Called on the class without opening a screen: the rows depend on the friends and the texts
    // alone, and no friends give an empty list.
    const Value rows = NewGame::friendRows(player->friends, services_.texts);
    ASSERT_EQ(rows.size(), c.wins.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i]["btn_img"], "assets/generic/buttons/box_white_" + c.pictures[i] + ".png");
      EXPECT_EQ(rows[i]["victory_txt"], c.texts[i]);
      // Only the last row carries the shadow, or it would show between the rows of the card.
      EXPECT_EQ(rows[i]["alpha_shadow"], i + 1 == rows.size() ? 1 : 0);
      EXPECT_EQ(rows[i]["objectId"], "f" + std::to_string(i));
      EXPECT_EQ(rows[i]["wins"], c.wins[i]);
      EXPECT_EQ(rows[i]["level_player"], 3);
    }
  }
}

TEST_F(NewGameTest, TheInviteButtonFollowsTheListOrTakesItsEmptyPlace) {
  for (const int friends : {0, 1, 4}) {
    SCOPED_TRACE(friends);
    startNewMatch();
    for (int i = 0; i < friends; ++i) addFriend("f" + std::to_string(i), "Friend " + std::to_string(i), i);
    open();
    engine::DisplayObject* invite = part("invite_friends");
    engine::DisplayObject* shadow = part("btn_shadow_invit");
    ASSERT_NE(invite, nullptr);
    ASSERT_NE(shadow, nullptr);
    // Expected places come from the layout's own frames, so a changed layout needs no new numbers
    // here.
    const Value* inviteFrame = screens().findFrame("invite_friends", "new_game");
    const Value* groupFrame = screens().findFrame("category_group", "new_game");
    // Without friends no grid is built and the group turns transparent; the invite button moves up
    // to the group's "y_empty".
    if (friends == 0) {
      EXPECT_EQ(screen()->friendsGrid(), nullptr);
      EXPECT_DOUBLE_EQ(part("category_group")->alpha, 0);
      EXPECT_DOUBLE_EQ(invite->y, (*groupFrame)["y_empty"].get<double>());
    } else {
      ASSERT_NE(screen()->friendsGrid(), nullptr);
      EXPECT_EQ(screen()->friendsGrid()->getNumberElements(), friends);
      EXPECT_DOUBLE_EQ(part("category_group")->alpha, 1);
      // With friends the button's "y" is a distance below the grid, not a place on the screen, so
      // the button moves down as rows are added.
      EXPECT_DOUBLE_EQ(invite->y, screen()->friendsGrid()->getBottom() + (*inviteFrame)["y"].get<double>());
    }
    EXPECT_NEAR(shadow->y, invite->y + invite->contentBounds().height(), 0.01);
    auto* view = dynamic_cast<engine::ScrollView*>(filler().getGroup(NewGame::kScroll));
    ASSERT_NE(view, nullptr);
    // The scrolled content ends 60 units below the invite button, so the content has to grow along
    // with the list.
    EXPECT_NEAR(view->scrollHeight(), invite->y + invite->contentBounds().height() + 60, 0.01);
  }
}

TEST_F(NewGameTest, TheAbValueAPutsTheRandomOpponentOnTop) {
  struct Case {
    const char* value;  // none: the defaults file
    bool randomOnTop;
  };
  // Only "A" changes the order. "B", the unknown "C" and a missing experiment all leave the
  // Facebook button on top.
  for (const Case& c : {Case{"A", true}, Case{"B", false}, Case{"C", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.value ? c.value : "default");
    startNewMatch();
    // Has to be written before open, as the order is settled when the screen is built. For the
    // null case nothing is written and the default applies.
    if (c.value) giveExperiment("newgame_buttons_order", c.value);
    open();
    const double random = part("btnRandomGroup")->y, facebook = part("btnFacebookGroup")->y;
    // y grows downwards, so the smaller value is the upper button.
    EXPECT_EQ(random < facebook, c.randomOnTop);
    // The lower of the two closes the card (its picture carries the shadow).
    const char* lower = c.randomOnTop ? "btnFacebookGroup" : "btnRandomGroup";
    const char* upper = c.randomOnTop ? "btnRandomGroup" : "btnFacebookGroup";
    // Each group holds both pictures and alpha picks one, so the pair must be opposite within a
    // group and swapped between the two groups.
    EXPECT_DOUBLE_EQ(part(std::string(lower) + "_bottom")->alpha, 1);
    EXPECT_DOUBLE_EQ(part(std::string(lower) + "_middle")->alpha, 0);
    EXPECT_DOUBLE_EQ(part(std::string(upper) + "_bottom")->alpha, 0);
    EXPECT_DOUBLE_EQ(part(std::string(upper) + "_middle")->alpha, 1);
    // Both buttons stay where they can be tapped, one above the other.
    EXPECT_FALSE(overlap(part("btnRandom")->contentBounds(), part("btnFacebook")->contentBounds()));
  }
  // The shadow goes with the button at the bottom: for "A" that is the Facebook group, for no
  // value the random one.
  const Value a = NewGame::buttonOrder("A");
  EXPECT_EQ(a, Value({{"pos_btn_fb", "bottom"}, {"pos_btn_random", "top"}, {"group_shadow", "btnFacebookGroup"}}));
  EXPECT_EQ(NewGame::buttonOrder(nullptr),
            Value({{"pos_btn_fb", "top"}, {"pos_btn_random", "bottom"}, {"group_shadow", "btnRandomGroup"}}));
}

TEST_F(NewGameTest, ARandomMatchIsCreatedAppendedAndLaunchedIntoTheCategoryChoice) {
  startNewMatch();
  answers["joinAnonymousMatch"] = {{"result", newMatch("new1")}};
  open();
  ASSERT_TRUE(tapOn("btnRandom"));
  // The lock comes with the tap itself, before any time passes, so a second tap cannot ask for
  // another match while the first is under way.
  EXPECT_FALSE(button(filler(), "btnRandom")->active());
  harness().advance(10);
  EXPECT_TRUE(screen()->loading()->active) << "the overlay waits with the player";
  harness().advance(800);
  EXPECT_EQ(sentTo("joinAnonymousMatch").size(), 1u);
  ASSERT_EQ(player->games.size(), 1u);
  EXPECT_EQ(player->games[0]->objectId, "new1");
  EXPECT_TRUE(player->justPlayed);
  EXPECT_EQ(current(), "choose_category");
  ASSERT_FALSE(shown.empty());
  // The first scene recorded is the category choice, and its "game" parameter is the id of the
  // match just appended.
  EXPECT_EQ(shown.front(), "choose_category {\"game\":\"new1\"}");
  EXPECT_EQ(analytics.events, std::vector<std::string>{"New game:Random"});
  EXPECT_FALSE(screen()->loading()->active);
}

TEST_F(NewGameTest, AMatchCreatedAfterThePlayerWentHomeIsKeptButNotLaunched) {
  startNewMatch();
  markPlayedBefore();
  answers["joinAnonymousMatch"] = {{"result", newMatch("late")}};
  open();
  ASSERT_TRUE(tapOn("btnRandom"));
  // The back key, before the backend has answered.
  ASSERT_TRUE(services_.keysManager->onBackKey());
  EXPECT_EQ(current(), "home");
  harness().advance(1500);
  // Leaving does not cancel the request. It is sent once, and its answer still adds the match to
  // the player's games, so that a match the backend has created is not lost.
  EXPECT_EQ(sentTo("joinAnonymousMatch").size(), 1u);
  ASSERT_EQ(player->games.size(), 1u);
  EXPECT_EQ(player->games[0]->objectId, "late");
  EXPECT_EQ(current(), "home") << "the category choice is not opened from home";
  // Compares the start of each entry, because the parameters follow the scene's name in it.
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(),
                           [](const std::string& s) { return s.rfind("choose_category", 0) == 0; }));
}

TEST_F(NewGameTest, WithoutLivesTheMessageThenTheLivesPopupAndTheButtonComesBackWhenItCloses) {
  startNewMatch();
  failFunction("joinAnonymousMatch", NewGame::kNoLives);
  open();
  ASSERT_TRUE(tapOn("btnRandom"));
  harness().advance(800);
  EXPECT_TRUE(player->games.empty());
  EXPECT_EQ(messageText(), "You have no lives left.");
  // The lives popup must wait its turn while the message is still up.
  EXPECT_TRUE(opened["LivesPopupGetLives"].empty());
  EXPECT_FALSE(button(filler(), "btnRandom")->active());
  popups->closeCurrentPopup();
  // The delay runs from the closing of the message; the further 250 ms give the popup time to
  // open.
  harness().advance(NewGame::kLivesPopupDelayMs + 250);
  ASSERT_EQ(opened["LivesPopupGetLives"].size(), 1u) << "50 ms after the message";
  EXPECT_FALSE(button(filler(), "btnRandom")->active()) << "until the lives popup closes";
  // The closing of this second popup, not of the message, gives the button back. The player stays
  // on the screen and can try again.
  popups->closeCurrentPopup();
  harness().advance(300);
  EXPECT_TRUE(button(filler(), "btnRandom")->active());
  EXPECT_EQ(current(), "new_game");
}

TEST_F(NewGameTest, AnotherErrorShowsItsMessageAndNoLivesPopup) {
  startNewMatch();
  failFunction("joinAnonymousMatch", 308);
  open();
  ASSERT_TRUE(tapOn("btnRandom"));
  harness().advance(800);
  // A code other than kNoLives has its own text, and the popup adds the number after it.
  EXPECT_EQ(messageText(), "You can't challenge yourself. - Code: 308");
  popups->closeCurrentPopup();
  // Well past the 50 ms after which a lives popup would have come, so its absence means something.
  harness().advance(500);
  EXPECT_TRUE(opened["LivesPopupGetLives"].empty());
  EXPECT_TRUE(button(filler(), "btnRandom")->active());
  EXPECT_FALSE(screen()->loading()->active);
}

TEST_F(NewGameTest, AFriendRowStartsOneFriendMatchPerHalfSecond) {
  startNewMatch();
  addFriend("bob01", "Bob", 3);
  addFriend("eve02", "Eve", 0);
  answers["createFriendMatch"] = {{"result", newMatch("vsEve")}};
  open();
  harness().advance(600);  // the grid takes taps 500 ms after it is built
  ASSERT_TRUE(tapFriend(2));
  // Only 100 ms after the first tap, so the second falls within the half second in which the grid
  // takes no other.
  harness().advance(100);
  ASSERT_TRUE(tapFriend(1));
  harness().advance(1000);
  const std::vector<Value> sent = sentTo("createFriendMatch");
  ASSERT_EQ(sent.size(), 1u);
  // The first tap counts: row 2 is Eve, and Bob's row tapped after it sends nothing.
  EXPECT_EQ(sent[0]["friend"], Value({{"user", "eve02"}}));
  EXPECT_EQ(analytics.events, std::vector<std::string>{"New game:Challenge a friend"});
  EXPECT_EQ(current(), "choose_category");
}

TEST_F(NewGameTest, TheSocialButtonOffersFriendsToChallengeOrToInviteAndComesBack) {
  struct Case {
    const char* name;
    bool lookupFails;
    Value friends;
    const char* message;  // the message shown first, if any
    const char* picker;   // the friend picker's frame group, if one opens
  };
  // Friends who play lead straight to the picker for a challenge. An empty list first shows a
  // message whose button opens the invitation picker. A failed lookup ends with its message, and
  // there is no picker to follow.
  const Case cases[] = {
      {"friends who play", false, Value::array({{{"id", "10"}, {"name", "Ann"}}}), nullptr,
       "popup_newgame_invite_friends"},
      {"none who play", false, Value::array(), "None of your Facebook friends plays yet. Invite them!",
       "lives_popup_search"},
      {"lookup fails", true, Value(), "Network error. Please try again. - Code: -4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startNewMatch();
    player->isFacebookConnectedFlag = true;
    int lookups = 0;
    // Answers within the call itself. It holds the case and the counter by reference, so it is
    // good for this pass of the loop only.
    lookUpFriendsWith([&c, &lookups](std::function<void(bool, const Value&)> callback) {
      ++lookups;
      callback(c.lookupFails, c.lookupFails ? Value{{"code", -4}} : c.friends);
    });
    open();
    ASSERT_TRUE(tapOn("btnFacebook"));
    harness().advance(400);
    EXPECT_EQ(lookups, 1) << "a linked player goes straight to the lookup";
    EXPECT_TRUE(opened["LivesPopupConnection"].empty());
    if (c.message) {
      EXPECT_EQ(messageText(), c.message);
      if (c.picker) {
        ASSERT_TRUE(tapOn("ok_btn"));  // "Invite"
        harness().advance(400);
      } else {
        popups->closeCurrentPopup();
        harness().advance(400);
      }
    }
    if (c.picker) {
      ASSERT_EQ(opened["SearchablePopup"].size(), 1u);
      // The same popup class serves both purposes; the frame group tells the challenge picker from
      // the invitation one.
      EXPECT_EQ(opened["SearchablePopup"][0]["_frameGroup"], c.picker);
      // Back when the picker closes; from the no-friends message, when the message closed.
      EXPECT_EQ(button(filler(), "btnFacebook")->active(), c.message != nullptr);
      popups->closeCurrentPopup();
      harness().advance(400);
    }
    EXPECT_TRUE(button(filler(), "btnFacebook")->active());
    // The failed lookup is the one path that records no event.
    EXPECT_EQ(analytics.events.size(), c.lookupFails ? 0u : 1u);
  }
}

TEST_F(NewGameTest, AnUnlinkedPlayerGoesThroughTheConnectionPopupFirst) {
  struct Case {
    const char* name;
    Values answer;        // what the connection popup closes with
    const char* message;  // what follows, if anything
  };
  // Code 101 stands for the player's own closing, which needs no explanation, so nothing follows.
  // An empty answer reports no error, yet the player is still unlinked, and a message says so.
  const Case cases[] = {
      {"closed by the player", {Value{{"code", 101}}}, nullptr},
      {"closed without error, still unlinked", {}, "This is not ready yet. Come back soon!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startNewMatch();
    int lookups = 0;
    // Counts calls that must not happen: while the player is unlinked, neither answer may reach
    // the friends lookup.
    lookUpFriendsWith([&lookups](std::function<void(bool, const Value&)> callback) {
      ++lookups;
      callback(false, Value::array());
    });
    open();
    ASSERT_TRUE(tapOn("btnFacebook"));
    harness().advance(400);
    ASSERT_EQ(opened["LivesPopupConnection"].size(), 1u);
    ASSERT_NE(popups->currentPopup(), nullptr);
    // hide closes the popup with these values, which the screen gets as the answer of the
    // connection step.
    popups->currentPopup()->hide(c.answer);
    harness().advance(400);
    EXPECT_FALSE(screen()->loading()->active);
    if (c.message) {
      EXPECT_EQ(messageText(), c.message);
      // Still locked while the message is up, although the connection popup has closed.
      EXPECT_FALSE(button(filler(), "btnFacebook")->active());
      popups->closeCurrentPopup();
      harness().advance(400);
    }
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(button(filler(), "btnFacebook")->active());
  }
}

TEST_F(NewGameTest, HomesNewMatchButtonOpensThisScreen) {
  startNewMatch();
  markPlayedBefore();
  // Starts from home without calling open, so that home's own button makes the switch to the
  // scene.
  openHome();
  ASSERT_TRUE(tapOn("newGame"));
  harness().advance(400);
  EXPECT_EQ(current(), "new_game");
  EXPECT_NE(screen(), nullptr) << "the real screen, not a stand-in";
}

TEST_F(NewGameTest, TheWayBackLeadsHomeWithoutEffect) {
  startNewMatch();
  markPlayedBefore();
  open();
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(50);
  EXPECT_EQ(current(), "home");
  // The switch is recorded as coming from the new-match screen, so the tap on the arrow made it.
  EXPECT_EQ(scenes().previousScene(), "new_game");
}

TEST_F(NewGameTest, InvitationsOpenFromEachOfTheirControls) {
  // Three controls share one target. The screen is built anew for each, since the first tap
  // already leaves it.
  for (const char* control : {"invite_friends", "BtnInviteFriendsTopbar", "touchzone_invite"}) {
    SCOPED_TRACE(control);
    startNewMatch();
    addFriend("f1", "Friend", 2);
    open();
    ASSERT_TRUE(tapOn(control));
    harness().advance(50);
    EXPECT_EQ(current(), "invit_friend");
  }
}

TEST_F(NewGameTest, InvitingAFriendSendsTheLinkWithTheOwnersRights) {
  startNewMatch();
  open();
  screen()->inviteFriend("them42");
  harness().advance(100);
  const auto& requests = http().requests();
  // Picks the request by its path, as opening the screen may have sent others before it.
  auto it = std::find_if(requests.begin(), requests.end(), [](const engine::HttpRequest& r) {
    return r.url.find("/classes/UserFriend") != std::string::npos;
  });
  // Guards the dereference below: without a match the iterator points past the last request.
  ASSERT_NE(it, requests.end());
  const Value body = Value::parse(it->body);
  // Both ends are Parse pointers, with the sender as "user1" and the invited friend as "user2";
  // swapped ends would turn the invitation round.
  EXPECT_EQ(body["user1"], Value({{"__type", "Pointer"}, {"className", "_User"}, {"objectId", kMe}}));
  EXPECT_EQ(body["user2"], Value({{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "them42"}}));
  // Comparing the whole object also rules out further entries: the sender alone may read and write
  // the link, with no public access and none for the friend.
  EXPECT_EQ(body["ACL"], Value({{kMe, {{"write", true}, {"read", true}}}}));
}

}  // namespace
}  // namespace vantrel::testing
