// The lives popups as a player uses them: the next-life countdown, asking friends
// for lives through the linking popup, linking the account, and the life gifts.
#include <gtest/gtest.h>

#include "core/enums.hpp"
#include "lives_fixture.hpp"
#include "popups/accept_lives_popup.hpp"
#include "popups/lives_popup_get_lives.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

// Starts a game for each test. Tests that need a new one per case call startLives again, which
// clears the recorded answers, requests and failures and makes a new player and network; whatever
// a case sets on these has to come after that call.
class LivesPopups : public LivesFixture {
 protected:
  void SetUp() override { startLives(); }
  // The player is logged in to the social network, as the gift check leaves it.
  void socialLogin() {
    // The result is of no interest here, but the log-in answers through the app's loop, so some
    // time has to pass before it counts.
    player->social().client()->login([](bool, const engine::SocialEvent&) {});
    harness().advance(50);
  }
  // Taps a row of the gifts list by its name, as a player does.
  bool tapOnRow(Popup& popup, int position) {
    // Positions count from 1. The reload draws the rows first, so that the bounds belong to a name
    // that is on the stage. Anything absent gives false instead of a failure, which leaves the
    // caller to assert it.
    TableList* list = static_cast<AcceptLivesPopup&>(popup).list();
    if (!list || !list->tableView()) return false;
    list->tableView()->reloadData();
    harness().advance(20);
    SceneFiller* row = list->itemFiller(position);
    engine::DisplayObject* name = row ? row->getElement("username") : nullptr;
    if (!name || !name->onStage()) return false;
    const engine::Bounds b = name->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
  }
  // The app request dialog answers with the ids it reached.
  void requestsReach(const std::string& ids) {
    // ids is the text of a JSON array and is pasted in as it is: ["201"] gives
    // {"request":"r1","to":["201"]}.
    network->dialogAnswers["apprequests"] = R"({"request":"r1","to":)" + ids + "}";
  }
  // The sender has two ids: playerGifts is matched by the object id, while the app request goes to
  // the social one. There is no picture, which the rows test relies on.
  static Value gift(const std::string& id, const std::string& fromId, const std::string& fromSocial) {
    return {{"objectId", id},
            {"status", "pending"},
            {"userFrom", {{"objectId", fromId}, {"facebookId", fromSocial}, {"fbUsername", "Friend " + fromId}}},
            {"userTo", {{"objectId", kMe}, {"facebookId", "100001"}}}};
  }
  // A gift that went from the player to toId. Listed in playerGifts, it marks that person as
  // already sent to, so accepting their gift sends no request back.
  static Value sentGift(const std::string& toId) {
    return {{"objectId", "s_" + toId}, {"userFrom", {{"objectId", kMe}}}, {"userTo", {{"objectId", toId}}}};
  }
  // The picture's address is nested under picture, data and url, as the social network gives it; a
  // row carries it flat as avatar_string.
  static Value socialFriend(const std::string& id) {
    return {{"id", id}, {"name", "Pal " + id}, {"picture", {{"data", {{"url", "http://pics.example/" + id}}}}}};
  }
};

TEST_F(LivesPopups, GetLivesCountsDownToTheNextLifeEverySecond) {
  // 245 seconds are 4 * 60 + 5, shown as 04 and 05. Opening takes 300 ms, less than one tick, so
  // the full value is still there. One second leaves 244, and five more leave 239, which crosses
  // the minute to 03:59.
  giveLives(1, 3, 245);
  auto popup = open("get_lives");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(shownText(*popup, "timerMinutes"), "04");
  EXPECT_EQ(shownText(*popup, "timerDeuxPoints"), ":");
  EXPECT_EQ(shownText(*popup, "timerSeconds"), "05");
  EXPECT_EQ(shownText(*popup, "next_lives"), words("next_lives"));
  harness().advance(1000);
  EXPECT_EQ(shownText(*popup, "timerSeconds"), "04");
  harness().advance(5000);
  EXPECT_EQ(shownText(*popup, "timerMinutes"), "03");
  EXPECT_EQ(shownText(*popup, "timerSeconds"), "59");
}

TEST_F(LivesPopups, GetLivesShowsTheFullLivesTextCentredWithoutTimer) {
  giveLives(3, 3, -1);
  auto popup = open("get_lives");
  ASSERT_NE(popup, nullptr);
  engine::Text* next = text(*popup, "next_lives");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->text(), words("full_lives"));
  EXPECT_DOUBLE_EQ(next->anchorX, 0.5);
  EXPECT_DOUBLE_EQ(next->x, 0);  // the frame's x_full in the card
  // The timer's elements stay in the card and are hidden by their alpha, so getElement still finds
  // them.
  for (const char* timer : {"timerMinutes", "timerDeuxPoints", "timerSeconds"})
    EXPECT_DOUBLE_EQ(popup->sceneFiller->getElement(timer)->alpha, 0) << timer;
}

TEST_F(LivesPopups, GetLivesStopsListeningOnceClosedByEachWayOut) {
  for (const char* way : {"close_btn", "touchzone_close"}) {
    SCOPED_TRACE(way);
    startLives();
    giveLives(1, 3, 120);
    // Others may listen to the countdown already, so the count is compared with its value before
    // the card opened and not with zero. A listener left behind would still be called every second
    // for a closed card.
    const std::size_t before = player->livesCountdown->listenerCount();
    auto popup = open("get_lives");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(player->livesCountdown->listenerCount(), before + 1);
    tapOn(*popup, way);
    harness().advance(400);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], Values{false});
    EXPECT_EQ(player->livesCountdown->listenerCount(), before);
    EXPECT_TRUE(picker.empty());
  }
}

TEST_F(LivesPopups, AskingForLivesOpensTheFriendPickerOnceTheCardHasFaded) {
  // A linked player goes straight to the picker; without this the tap would lead to the linking
  // popup first.
  player->setFacebookConnected(true);
  giveLives(0, 3, 100);
  auto popup = open("get_lives");
  ASSERT_NE(popup, nullptr);
  tapOn(*popup, "facebook_btn");
  // The tap itself answers nothing. After 100 ms the card is still fading, and by 400 ms it has
  // answered and the picker is open, so the two are never on the screen together.
  harness().advance(100);
  EXPECT_EQ(answers.calls.size(), 0u) << "the card is still fading out";
  EXPECT_TRUE(picker.empty());
  harness().advance(300);
  ASSERT_EQ(answers.calls.size(), 1u);
  EXPECT_EQ(answers.calls[0], Values{false});
  ASSERT_EQ(picker.size(), 1u);
  EXPECT_EQ(picker[0], LivesPopupGetLives::pickerData());
  // Comparing with pickerData alone would pass whatever that holds, so the fields that decide the
  // picker's search, type and layout are spelled out too.
  EXPECT_EQ(picker[0]["_searchMethod"], toInt(SearchMethods::ASK_LIVES));
  EXPECT_EQ(picker[0]["_popupType"], toInt(PopupTypes::SELECT));
  EXPECT_EQ(picker[0]["_frameGroup"], "lives_popup_search");
  EXPECT_TRUE(asked.empty()) << "a linked player links nothing";
}

TEST_F(LivesPopups, AnUnlinkedPlayerLinksTheAccountFirstAndOnlyThenPicksFriends) {
  struct Case {
    const char* name;
    bool linkSucceeds;  // else the player closes the linking popup
  };
  // Both cases take the same road to the linking popup and part only at the second tap, so the
  // difference in the picker comes from the link alone.
  for (const Case& c : {Case{"linked", true}, Case{"closed", false}}) {
    SCOPED_TRACE(c.name);
    startLives();
    giveLives(1, 3, 100);
    auto popup = open("get_lives");
    ASSERT_NE(popup, nullptr);
    tapOn(*popup, "facebook_btn");
    harness().advance(600);
    // open returned the get_lives card, so the popup that followed it has to be asked from the
    // manager.
    Popup* connection = manager->currentPopup();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->frameGroup, "lives_popup_connection");
    EXPECT_TRUE(picker.empty());
    tapOn(*connection, c.linkSucceeds ? "facebook_btn" : "close_btn");
    harness().advance(1000);
    EXPECT_EQ(player->isFacebookConnected(), c.linkSucceeds);
    EXPECT_EQ(picker.size(), c.linkSucceeds ? 1u : 0u);
    // Requests are recorded under the last part of their path, which for an update of the user is
    // the user's own id.
    EXPECT_EQ(sent(kMe).size(), c.linkSucceeds ? 1u : 0u) << "facebook_link updates the signed-in user";
  }
}

TEST_F(LivesPopups, LinkingAnswersFalseOnlyOnceTheBackendHasLinkedTheAccount) {
  struct Case {
    const char* name;
    bool simulator;
    bool loginRefused;
    int linkStatus;  // 0: the link succeeds
    // Compared whole only when neither the log-in nor the link fails; in those cases just the
    // error flag or the code is checked.
    Value expected;  // the popup's answer
    bool linkSent;
  };
  const Value code208 = {{"code", 208}, {"error", "this social account is used by another player"}};
  const Case cases[] = {
      {"linked", false, false, 0, false, true},
      {"simulator: nothing to link", true, false, 0, {{"code", 101}}, false},
      {"log-in refused", false, true, 0, Value(), false},
      {"identity of another account", false, false, 400, code208, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startLives();
    config()["simulator"] = c.simulator;
    // Has to come after startLives, which makes a new network and empties the failures, and before
    // the tap that starts the log-in.
    if (c.loginRefused) network->loginAnswer = FakeSocialNetwork::refusal();
    if (c.linkStatus) {
      failing[kMe] = c.linkStatus;
      failures[kMe] = code208;
    }
    auto popup = open("connection");
    ASSERT_NE(popup, nullptr);
    tapOn(*popup, "facebook_btn");
    harness().advance(1000);
    ASSERT_EQ(answers.calls.size(), 1u);
    ASSERT_EQ(answers.calls[0].size(), 1u);
    const Value& answer = answers.calls[0][0];
    if (c.loginRefused) {
      EXPECT_EQ(answer["isError"], true) << "the log-in's own error: " << answer.dump();
    } else if (c.linkStatus) {
      EXPECT_EQ(answer["code"], 208) << answer.dump();
    } else {
      EXPECT_EQ(answer, c.expected);
    }
    // Only the linked case expects false. Null and the objects with a code are not equal to it, so
    // every other case must leave the player unlinked.
    EXPECT_EQ(player->isFacebookConnected(), c.expected == false);
    const auto links = sent(kMe);
    ASSERT_EQ(links.size(), c.linkSent ? 1u : 0u);
    if (c.linkSent) {
      // The id is the one the fake network gives for "me", so the link carries the identity that
      // has just logged in.
      EXPECT_EQ(links[0]["authData"]["facebook"]["id"], "100001");
      EXPECT_EQ(links[0]["authData"]["facebook"]["access_token"], FakeSocialNetwork::kToken);
    }
  }
}

TEST_F(LivesPopups, ClosingTheLinkingPopupAnswersTheClosedCode) {
  for (const char* way : {"close_btn", "touchzone_close"}) {
    SCOPED_TRACE(way);
    startLives();
    auto popup = open("connection");
    ASSERT_NE(popup, nullptr);
    tapOn(*popup, way);
    harness().advance(400);
    ASSERT_EQ(answers.calls.size(), 1u);
    // The same code as the simulator case above: to the caller, closing the popup and having
    // nothing to link are one outcome.
    EXPECT_EQ(answers.calls[0], (Values{{{"code", 101}}}));
  }
}

TEST_F(LivesPopups, AnAccountOfAnotherPlayerIsShownAsSuchThroughTheConnectionStep) {
  // The link is a request to the user's own object, so the failure is filed under the player's id.
  failing[kMe] = 400;
  failures[kMe] = {{"code", 208}, {"error", "already linked"}};
  giveLives(1, 3, 100);
  auto popup = open("get_lives");
  ASSERT_NE(popup, nullptr);
  tapOn(*popup, "facebook_btn");
  harness().advance(600);
  ASSERT_NE(manager->currentPopup(), nullptr);
  // The first tap was on the get_lives card and only led here; this one, on the linking popup,
  // starts the link that the backend turns down.
  tapOn(*manager->currentPopup(), "facebook_btn");
  harness().advance(1000);
  Popup* message = manager->currentPopup();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->frameGroup, "message_popup");
  engine::Text* body = text(*message, "message");
  ASSERT_NE(body, nullptr);
  // Searches for the sentence instead of comparing the whole text, so the message may hold more
  // around it.
  EXPECT_NE(body->text().find(words("error_facebook_account_already_used")), std::string::npos) << body->text();
  EXPECT_TRUE(picker.empty());
  EXPECT_FALSE(player->isFacebookConnected());
}

TEST_F(LivesPopups, TheUnlimitedLivesCardClosesWithFalseEveryWay) {
  // All three ways give the same answer, unlike the gifts card, where the answer tells them apart.
  for (const char* way : {"btn_ok", "close_btn", "touchzone_close"}) {
    SCOPED_TRACE(way);
    startLives();
    auto popup = open("unlimited_lives_popup");
    ASSERT_NE(popup, nullptr);
    tapOn(*popup, way);
    harness().advance(400);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], Values{false});
  }
}

TEST_F(LivesPopups, RowsOfGiftsAndFriendsSayWhatATapDoes) {
  struct Case {
    const char* name;
    long long lives;
    bool sentToSender;
    const char* label;
  };
  // Lives of -1 mean unlimited. The label is then send_live even for a sender who was sent a life
  // lately; with counted lives, that same history turns "accept and send" into a plain "accept".
  const Case cases[] = {
      {"not sent to lately", 2, false, "accept_and_send_live"},
      {"sent to lately", 2, true, "accept"},
      {"unlimited lives", -1, false, "send_live"},
      {"unlimited lives, sent to lately", -1, true, "send_live"},
  };
  // The rows are built by a direct call without opening a card, so one player serves all cases and
  // no new start is needed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value playerGifts = c.sentToSender ? Value::array({sentGift("u1")}) : Value::array();
    const Value noPicture = {{"id", "300"}, {"name", "Pal 300"}};
    // Gifts come before friends: row 0 is g1, rows 1 and 2 are the two friends. Their texts are
    // still keys at this stage.
    const Value rows =
        acceptLives::rows(Value::array({gift("g1", "u1", "201")}), Value::array({socialFriend("301"), noPicture}),
                          playerGifts, c.lives, &player->context());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["button_text"], c.label);
    EXPECT_EQ(rows[0]["bottom_text"], "sent_life");
    EXPECT_EQ(rows[0]["avatar_object_id"], "u1");
    EXPECT_EQ(rows[0]["username"], "Friend u1");
    EXPECT_FALSE(rows[0]["avatar_string"].get<std::string>().empty()) << "a sender without picture gets one";
    // Compared as a whole, so a field too many in a friend's row fails as well as a wrong one.
    EXPECT_EQ(rows[1], (Value{{"avatar_object_id", "301"},
                              {"username", "Pal 301"},
                              {"avatar_string", "http://pics.example/301"},
                              {"button_text", "send_live"},
                              {"bottom_text", "send_live_description"}}));
    EXPECT_EQ(rows[2]["avatar_string"], "placeholder");
  }
}

TEST_F(LivesPopups, ATappedRowIsHandledAndTheCardClosesWhenNoneIsLeft) {
  struct Case {
    const char* name;
    Value gifts, friends, playerGifts;
    // When false, no answer is prepared for the dialog, and the test delivers an error to it
    // instead.
    bool requestReached;
    std::vector<std::string> dialogTo;  // the app request's recipients; none: no request
    Value payload;
    long long livesAfter;
  };
  // Each case starts with 1 life, and only a gift whose sender is reached by the request brings a
  // second. A gift already answered sends no request, a friend's row gives the player nothing, and
  // a failed request leaves the count at 1. manageGifts goes out in all four cases, naming the
  // gift or the friend.
  const Case cases[] = {
      {"a gift not answered yet",
       Value::array({gift("g1", "u1", "201")}),
       Value::array(),
       Value::array(),
       true,
       {"201"},
       {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {"g1"}}},
       2},
      {"a gift already answered",
       Value::array({gift("g1", "u1", "201")}),
       Value::array(),
       Value::array({sentGift("u1")}),
       true,
       {},
       {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {"g1"}}},
       1},
      {"a friend",
       Value::array(),
       Value::array({socialFriend("301")}),
       Value::array(),
       true,
       {"301"},
       {{"type", "life"}, {"facebookIds", {"301"}}, {"gifts", Value::array()}},
       1},
      {"a gift whose request failed",
       Value::array({gift("g1", "u1", "201")}),
       Value::array(),
       Value::array(),
       false,
       {"201"},
       {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {"g1"}}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startLives();
    socialLogin();
    giveLives(1, 3, 100);
    // dump turns the recipients into the array text that requestsReach pastes in: one recipient
    // 301 becomes ["301"].
    if (c.requestReached) requestsReach(Value(c.dialogTo).dump());
    auto popup =
        open("accept_lives", {{"gifts", c.gifts}, {"facebookUsers", c.friends}, {"playerGifts", c.playerGifts}});
    ASSERT_NE(popup, nullptr);
    harness().advance(600);  // the list takes taps 500 ms after it is drawn
    ASSERT_TRUE(tapOnRow(*popup, 1));
    harness().advance(100);
    // A dialog without a prepared answer stays open. The error carries that dialog's call id, so
    // it reaches the request that is waiting for it.
    if (!c.requestReached && !network->dialogs.empty()) {
      engine::SocialEvent cancelled;
      cancelled.type = "dialog";
      cancelled.callId = network->dialogs.back().id;
      cancelled.isError = true;
      network->deliver(cancelled);
    }
    harness().advance(600);
    ASSERT_EQ(network->dialogs.size(), c.dialogTo.empty() ? 0u : 1u);
    if (!c.dialogTo.empty()) {
      EXPECT_EQ(network->dialogs[0].path, "apprequests");
      EXPECT_EQ(network->dialogs[0].params["to"], c.dialogTo[0]);
    }
    const auto manage = sent("manageGifts");
    ASSERT_EQ(manage.size(), 1u);
    Value payload = manage[0];
    // The version is sent along with every case and says nothing about the row, so it is taken out
    // before the comparison.
    payload.erase("serverVersion");
    EXPECT_EQ(payload, c.payload);
    EXPECT_EQ(player->lives, c.livesAfter);
    EXPECT_EQ(answers.calls.size(), 1u) << "the last row handled closes the card";
  }
}

TEST_F(LivesPopups, AcceptAllSendsOneRequestAndOneManageGiftsThenCloses) {
  socialLogin();
  giveLives(1, 5, 100);
  // The list leaves out 202, the sender of g2, because sentGift("u2") below marks them as already
  // sent to.
  requestsReach(R"(["201","301","302","303"])");
  const Value gifts = Value::array({gift("g1", "u1", "201"), gift("g2", "u2", "202")});
  const Value friends = Value::array({socialFriend("301"), socialFriend("302"), socialFriend("303")});
  auto popup = open("accept_lives", {{"gifts", gifts}, {"facebookUsers", friends}, {"playerGifts", {sentGift("u2")}}});
  ASSERT_NE(popup, nullptr);
  tapOn(*popup, "accept_all");
  harness().advance(400);
  ASSERT_EQ(answers.calls.size(), 1u);
  EXPECT_TRUE(answers.calls[0].empty()) << "closes at once, with no value";
  harness().advance(400);
  ASSERT_EQ(network->dialogs.size(), 1u);
  EXPECT_EQ(network->dialogs[0].params["to"], "201,301,302,303") << "u2 had a life from the player lately";
  const auto manage = sent("manageGifts");
  ASSERT_EQ(manage.size(), 1u);
  EXPECT_EQ(manage[0]["facebookIds"], (Value{"301", "302", "303"}));
  // g2 is still managed although its sender gets no request. With two gifts handled and one sender
  // reached, lives go from 1 to 2, not to 3.
  EXPECT_EQ(manage[0]["gifts"], (Value{"g1", "g2"}));
  EXPECT_EQ(player->lives, 2) << "one life for the gift whose sender got the request";
}

TEST_F(LivesPopups, RowsAreHandledOneByOneAndTheCardStaysUntilTheLast) {
  socialLogin();
  giveLives(1, 5, 100);
  // The same answer serves both requests, so the second one does not list 302; that row must be
  // handled and sent all the same.
  requestsReach(R"(["301"])");
  auto popup = open("accept_lives", {{"gifts", Value::array()},
                                     {"facebookUsers", {socialFriend("301"), socialFriend("302")}},
                                     {"playerGifts", Value::array()}});
  ASSERT_NE(popup, nullptr);
  auto& gifts = static_cast<AcceptLivesPopup&>(*popup);
  gifts.handleRow(1);
  harness().advance(600);
  EXPECT_EQ(gifts.rowCount(), 1u);
  EXPECT_TRUE(popup->active);
  EXPECT_EQ(sent("manageGifts").at(0)["facebookIds"], Value{"301"});
  // Rows move up when one is handled: with 301 gone, 302 is now row 1, so the same position is
  // passed again.
  gifts.handleRow(1);
  harness().advance(600);
  EXPECT_FALSE(popup->active);
  EXPECT_EQ(sent("manageGifts").size(), 2u);
  EXPECT_EQ(sent("manageGifts").at(1)["facebookIds"], Value{"302"});
}

TEST_F(LivesPopups, TheGiftsCardAnswersByWayOut) {
  struct Case {
    const char* way;
    Values answer;
  };
  // The close button answers with no value at all and the zone outside the card with true, so a
  // caller has to look at the number of values before reading one.
  for (const Case& c : {Case{"close_btn", {}}, Case{"touchzone_close", {true}}}) {
    SCOPED_TRACE(c.way);
    startLives();
    // Only gifts are given; the card must open without the lists of friends and of sent gifts.
    auto popup = open("accept_lives", {{"gifts", {gift("g1", "u1", "201")}}});
    ASSERT_NE(popup, nullptr);
    tapOn(*popup, c.way);
    harness().advance(400);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], c.answer);
    // Leaving the card handles no gift, so g1 is not reported to the backend.
    EXPECT_TRUE(sent("manageGifts").empty());
  }
}

}  // namespace
}  // namespace vantrel::testing
