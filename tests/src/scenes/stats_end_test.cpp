// The match board through the harness with its real layout and popups: the bars'
// shares and texts, the boxes after them, the button states, slot taps, surrender
// and its request, the chat and profile entries, what opens after a round or for an
// ended match; on every device class and in both languages nothing is clipped,
// overlapping or left as a raw key; a board in progress and a finished one are
// compared with committed pictures on a phone and a tablet (VANTREL_UPDATE_GOLDEN=1).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "home_fixture.hpp"
#include "scenes/stats_end/board_rules.hpp"
#include "scenes/stats_end/end_match_card.hpp"
#include "scenes/stats_end/stats_end.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

// Runs the match board inside a full session and reads back both what it draws and what it asks
// for. startBoard sets up the session, in which chosen popups and neighbouring scenes only record
// how they were opened; openBoard then hands over the matches and shows the board, so it must come
// second. Tests tap elements by name, let time pass and compare the recordings: `shown` for
// scenes, `opened` for popups, `analytics.events` for tracking and askedCount for requests. Those
// recordings are read from their front or in full, so a test that plays several stories calls
// startBoard again before each one.
class StatsEndTest : public HomeFixture {
 protected:
  // withHome: the real home screen, not a probe.
  void startBoard(const Device& device = kIphone5, const std::string& language = "en", bool withHome = false) {
    startHome(device, language);
    for (const char* name : {"ResumePopup", "EndMatchPopup"}) {
      // The name is copied into the closure, because the closure runs when a popup is created,
      // after this loop variable is gone.
      const std::string popup = name;
      PopupManager::registerClass(
          name, [this, popup](const PopupContext& c) { return std::make_shared<RecordingPopup>(c, opened[popup]); });
    }
    popups->loadRegistry();
    // A probe takes the scene's place and notes each show in `shown` as name and parameters, for
    // example `home {}`. The real home is kept only where a test taps its match list.
    if (!withHome) probe("home");
    for (const char* name : {"game_loading", "choose_category", "new_game", "chat", "player_profile"}) probe(name);
    player->profile->displayName = "Me";
    // The title set here is the one expected back in cat1_title, cat2_title and the summary
    // popup's nameManche.
    player->playlists().setPlaylists(
        Value::array({{{"objectId", "cat1"}, {"label", "classics"}, {"title", "Classics"}, {"online", true}}}));
  }

  // The board over the given matches (the first is shown).
  void openBoard(const std::vector<Value>& records, bool animate = false, bool leveledUp = false) {
    // The matches must be known before the switch, since the scene's parameters carry only the
    // objectId of the one to show.
    giveMatches(records);
    Value params = {{"game", records.front()["objectId"]}, {"animate", animate}};
    // The key is left out, not set to false, when there was no level-up.
    if (leveledUp) params["leveledUp"] = true;
    ASSERT_TRUE(scenes().switchScene("stats_end", 0, params));
    // These 400 ms count towards the timings tested later: a summary due 1500 ms after the show is
    // still closed here and open after another 1200 ms.
    harness().advance(400);
    ASSERT_NE(board(), nullptr);
  }
  // Null unless the scene is a StatsEnd. The helpers below dereference the result unchecked, so
  // they need a successful openBoard first.
  StatsEnd* board() { return dynamic_cast<StatsEnd*>(library().scene("stats_end")); }
  Game& game() { return *board()->game(); }

  engine::DisplayObject* element(const std::string& name) { return board()->filler()->getElement(name); }
  // A missing text fails the test but yields an empty string, so the remaining checks still run
  // instead of stopping on a null pointer.
  std::string textOf(const std::string& name) {
    auto* t = dynamic_cast<engine::Text*>(element(name));
    EXPECT_NE(t, nullptr) << name;
    return t ? t->text() : std::string();
  }
  // The active state belongs to the widget attached to the element, not to the drawn object that
  // element() returns, hence the separate lookup. Null when there is no such element or its widget
  // is of another type.
  SpecialButton* button(const std::string& name) {
    Element* e = board()->filler()->getElementClass(name);
    return e ? dynamic_cast<SpecialButton*>(e->widget.get()) : nullptr;
  }
  // An element can still be found by name after leaving the stage, so being known to the filler is
  // not enough.
  bool onScreen(const std::string& name) {
    engine::DisplayObject* o = element(name);
    return o && o->onStage();
  }
  // The drawn bar's share of blue, from 0 to 1.
  double share(int slot) {
    // maskX runs from -travel (no blue) to +travel (all blue); shifting and dividing maps that to
    // 0 to 1. With 450 points against 300, maskX is 0.2 * travel and the share is 0.6.
    const double travel = board()->travel();
    return (board()->blueBox(slot)->maskX + travel) / (2 * travel);
  }
  // Lets the popup in, then taps one of its buttons.
  void answerPopup(const std::string& name) {
    harness().advance(300);
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(tapOn(name)) << name;
    harness().advance(400);
  }
  std::vector<std::string> lastShown() const { return shown; }
};

// Checks the rule alone, without a scene. With w = 100, 100 points against 200 give -100 + 200 /
// 3, about -33.3. A player with 0 against 90 is counted as 1 of 91, about -97.8, so some blue
// remains, while an opponent with 0 gets no such sliver and the bar is full.
TEST(BoardRules, TheBarSharesTheRoundsPoints) {
  const double w = 100;
  struct Case {
    const char* what;
    long long mine, theirs;
    bool opponentAnswered;
    // The expected offset from the middle, from -w to w. While the opponent is pending with points
    // scored, it is the plain number 0.5, not a share of w.
    double position;
    bool pending;
  } cases[] = {
      {"opponent pending, no points", 0, 0, false, -w, true},
      {"opponent pending, points", 270, 0, false, 0.5, true},
      {"0 against 0", 0, 0, true, 0, false},
      {"0 against 90 shows a sliver", 0, 90, true, -w + 2 * w * (1.0 / 91), false},
      {"all mine", 200, 0, true, w, false},
      {"a third", 100, 200, true, -w + 2 * w / 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const boardRules::Bar bar = boardRules::barOf(c.mine, c.theirs, c.opponentAnswered, w);
    EXPECT_NEAR(bar.position, c.position, 1e-9);
    EXPECT_EQ(bar.opponentPending, c.pending);
  }
}

// The matchRecord arguments are the id, the player's side, the current round, then the player's
// and the opponent's answer counts in that round; earlier rounds are complete.
TEST_F(StatsEndTest, BarsAndScoreTextsOfEachRound) {
  startBoard();
  // Round 1 complete (90 against 60 a question), round 2: three of mine, none of theirs.
  openBoard({matchRecord("m1", 1, 2, 3, 0)});
  // Five answers at 90 make 450 and five at 60 make 300, so the blue share is 0.6.
  EXPECT_NEAR(share(1), 450.0 / (450 + 300), 1e-6);
  EXPECT_EQ(board()->ownScore(1)->text(), "450");
  EXPECT_EQ(board()->opponentScore(1)->text(), "300");
  EXPECT_EQ(board()->blueBox(1)->alpha, 1);
  // The unfinished round on the player's turn: points and "in progress", grey, no bar.
  EXPECT_EQ(board()->ownScore(2)->text(), "270 (in progress)");
  EXPECT_NEAR(board()->ownScore(2)->fill.r, 0.63, 1e-6);
  EXPECT_EQ(board()->opponentScore(2)->text(), "Waiting...");
  EXPECT_EQ(board()->blueBox(2)->alpha, 0);
  EXPECT_EQ(board()->cursor(2)->alpha, 0);
  // The mask still gets its position although the bar is transparent, so hidden bars can be
  // checked too.
  EXPECT_NEAR(board()->blueBox(2)->maskX, 0.5, 1e-9) << "opponent pending, player scored: half-way";
  EXPECT_EQ(textOf("cat1_title"), "Classics");
  EXPECT_EQ(textOf("cat2_title"), "Classics");
  // Round 3 has not begun, so its slot has no bar object at all, unlike the transparent one of
  // round 2.
  EXPECT_EQ(board()->blueBox(3), nullptr);
}

TEST_F(StatsEndTest, ButtonStatesFollowTheMatch) {
  startBoard();  // the records read the clock
  // Five own answers and none from the opponent make it their turn; no answers at all make it the
  // player's. nextLabel is compared even where nextAlpha is 0, because the label follows the other
  // matches whether or not the button shows.
  struct Case {
    const char* what;
    Value record;
    bool otherAwaits;
    bool playEnabled;
    const char* playLabel;
    bool surrender;
    double nextAlpha;
    const char* nextLabel;
  } cases[] = {
      {"my turn", matchRecord("m1", 1, 2, 0, 0), false, true, "Play", true, 0, "New match"},
      {"their turn, nothing else", matchRecord("m1", 1, 2, 5, 0), false, false, "Waiting", true, 1, "New match"},
      {"their turn, another awaits", matchRecord("m1", 1, 2, 5, 0), true, false, "Waiting", true, 1, "Next match"},
      {"finished", matchRecord("m1", 1, 6, 5, 5, "finished"), true, true, "New match", false, 0, "Next match"},
      {"forfeited", matchRecord("m1", 2, 3, 5, 2, "cancelled_1"), false, true, "New match", false, 0, "New match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startBoard();
    std::vector<Value> records = {c.record};
    // A first round without answers is a match that awaits the player, which turns "New match"
    // into "Next match".
    if (c.otherAwaits) records.push_back(matchRecord("m2", 1, 1, 0, 0));
    openBoard(records);
    EXPECT_EQ(button("btnPlay")->active(), c.playEnabled);
    EXPECT_EQ(textOf("text_play"), c.playLabel);
    EXPECT_EQ(element("btnSurrender")->alpha > 0, c.surrender);
    EXPECT_EQ(board()->filler()->getGroup("btnNextGameGroup")->alpha, c.nextAlpha);
    EXPECT_EQ(textOf("btnNextGameTxt"), c.nextLabel);
    EXPECT_EQ(element("play_spinner")->alpha, 0) << "the loading state ends a tick after the show";
    if (!c.surrender) {
      // The layout frame holds a second height for the play button, used once surrender is gone.
      // The value is taken over unchanged, so exact equality holds.
      const Value* frame = screens().findFrame("btnPlay", "statsEnd");
      EXPECT_EQ(element("btnPlay")->y, (*frame)["y_alone"].get<double>()) << "the play button stands alone";
    }
  }
}

// The box sits in the first slot without a bar: after round 2 is done by both it is slot 3, and
// when round 3 is current but untouched it is slot 3 too. A box that invites the player keeps its
// touch zone; a waiting or forfeited one loses it, which is why those rows end at zone 2.
TEST_F(StatsEndTest, BoxesAfterTheBarsAndTheZonesThatStay) {
  startBoard();  // the records read the clock
  struct Case {
    const char* what;
    Value record;
    int slot;  // 0: no box
    const char* text;
    std::vector<int> zones;  // the touch zones left on screen
  } cases[] = {
      {"own round begun, not finished", matchRecord("m1", 1, 2, 2, 0), 0, "", {1, 2}},
      {"round done by both, my turn to open the next",
       matchRecord("m1", 1, 2, 5, 5),
       3,
       "Your turn to duel!",
       {1, 2, 3}},
      {"current round not begun", matchRecord("m1", 1, 3, 0, 0), 3, "Your turn to duel!", {1, 2, 3}},
      {"only round not begun: every zone stays",
       matchRecord("m1", 1, 1, 0, 0),
       1,
       "Your turn to duel!",
       {1, 2, 3, 4, 5, 6}},
      {"waiting for the opponent who has begun", matchRecord("m1", 1, 2, 5, 2), 3, "Waiting...", {1, 2}},
      {"opponent not begun: no box", matchRecord("m1", 1, 2, 5, 0), 0, "", {1, 2}},
      {"forfeited by the opponent: a box without text", matchRecord("m1", 1, 2, 5, 2, "cancelled_2"), 3, "", {1, 2}},
      {"last round on my turn", matchRecord("m1", 1, 6, 0, 0), 6, "Your turn to duel!", {1, 2, 3, 4, 5, 6}},
      {"finished after six", matchRecord("m1", 1, 6, 5, 5, "finished"), 0, "", {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startBoard();
    openBoard({c.record});
    // The rule is asked directly for the slot while the text comes from the drawn board, so a
    // disagreement between the two shows up.
    const boardRules::Boxes boxes = boardRules::boxesOf(game());
    // The slot counts only when there is a box; NONE is mapped to the table's 0.
    EXPECT_EQ(boxes.box == boardRules::Box::NONE ? 0 : boxes.slot, c.slot);
    // No text object and an empty text compare alike. The slot check above tells a box without
    // text from no box.
    EXPECT_EQ(board()->boxText() ? board()->boxText()->text() : std::string(), c.text);
    std::vector<int> zones;
    for (int i = 1; i <= 6; ++i)
      if (onScreen("touchzone_cat_" + std::to_string(i))) zones.push_back(i);
    EXPECT_EQ(zones, c.zones);
  }
}

TEST_F(StatsEndTest, HomesRowOpensTheBoard) {
  startBoard(kIphone5, "en", true);
  markPlayedBefore();
  giveMatches({matchRecord("m1", 1, 2, 5, 2)});
  ASSERT_TRUE(scenes().switchScene("home", 0));
  harness().advance(1500);
  home()->list()->tableView()->reloadData();
  harness().advance(600);
  // The tap goes to the middle of the row as drawn, so the list's own touch handling is tested
  // along with the scene switch.
  const engine::Bounds b = home()->list()->itemFiller(1)->getElement("row_bg")->contentBounds();
  harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  harness().advance(800);
  ASSERT_EQ(scenes().currentScene(), "stats_end");
  ASSERT_NE(board(), nullptr);
  EXPECT_EQ(board()->game()->objectId, "m1");
  EXPECT_EQ(textOf("namePlayer2"), "Them");
  EXPECT_TRUE(opened["ResumePopup"].empty()) << "no animation, no summary";
}

TEST_F(StatsEndTest, PlayAndSlotTapsLaunchTheRound) {
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 0, 0)});
  ASSERT_TRUE(tapOn("btnPlay"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), R"(game_loading {"game":"m1"})");
  EXPECT_EQ(analytics.events, std::vector<std::string>{"End of round:Play"});

  startBoard();
  openBoard({matchRecord("m1", 1, 2, 0, 0)});
  ASSERT_TRUE(tapOn("touchzone_cat_2"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), R"(game_loading {"game":"m1"})");
  // Both taps lead to the same scene with the same parameters; only the tracked event tells the
  // slot from the button.
  EXPECT_EQ(analytics.events, std::vector<std::string>{"End of round:Play from bar"});

  // The opponent's turn: play is disabled; next game opens the awaiting match.
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 0), matchRecord("m2", 1, 1, 0, 0)});
  // The awaiting match m2 is launched straight away, without showing its board first.
  ASSERT_TRUE(tapOn("btnNextGame"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), R"(game_loading {"game":"m2"})");

  startBoard();
  openBoard({matchRecord("m1", 1, 6, 5, 5, "finished")});
  harness().advance(1000);
  // A finished match opens its card by itself, so the card is closed before the board's button is
  // tapped.
  popups->closeCurrentPopup();
  harness().advance(400);
  ASSERT_TRUE(tapOn("btnPlay"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), "new_game {}") << "an ended match offers a new one";
}

TEST_F(StatsEndTest, APlayedSlotReloadsItsRoundBeforeTheSummary) {
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 0)});
  // The reply for one round is keyed by match id and round number and holds that round alone, not
  // the whole match.
  answers["m1r1"] = matchRecord("m1", 1, 2, 5, 0)["rounds"][0];
  ASSERT_TRUE(tapOn("touchzone_cat_1"));
  harness().advance(400);
  EXPECT_EQ(askedCount("m1r1"), 1u);
  ASSERT_EQ(opened["ResumePopup"].size(), 1u);
  // The comparison covers the whole parameter object, so an extra or missing key fails as well.
  EXPECT_EQ(opened["ResumePopup"][0],
            (Value{{"game", "m1"}, {"roundId", 1}, {"nbManche", 1}, {"nameManche", "Classics"}}));
  EXPECT_FALSE(button("btnNextGame")->active()) << "while the summary is up";
  EXPECT_EQ(analytics.events, std::vector<std::string>{"End of round:Resume"});
  // No time passes between hiding the popup and the next check: the button must come back within
  // the hide call itself.
  popups->currentPopup()->hide();
  EXPECT_TRUE(button("btnNextGame")->active());

  // A failed reload: the message, then home.
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 0)});
  failing["m1r1"] = 500;
  ASSERT_TRUE(tapOn("touchzone_cat_1"));
  harness().advance(400);
  EXPECT_TRUE(opened["ResumePopup"].empty());
  answerPopup("ok_btn");
  EXPECT_EQ(shown.front(), "home {}");
}

TEST_F(StatsEndTest, SurrenderAsksThenForfeits) {
  struct Case {
    const char* what;
    // The side ends up in the status: giving up as player 2 makes the match "cancelled_2".
    int mySide;
    bool fails;
  } cases[] = {{"as player 1", 1, false}, {"as player 2", 2, false}, {"the request fails", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startBoard();
    openBoard({matchRecord("m1", c.mySide, 2, 5, 2)});
    // Set after the board is open and before the tap, so only the surrender request meets the
    // failure.
    if (c.fails) failing["cancelMatch"] = 500;
    ASSERT_TRUE(tapOn("btnSurrender"));
    answerPopup("left_btn");
    EXPECT_EQ(askedCount("cancelMatch"), 1u);
    if (c.fails) {
      // The local match changes only once the request has succeeded; after a failure it is still
      // in progress.
      EXPECT_EQ(game().status, "in_progress");
      EXPECT_TRUE(shown.empty()) << "the board stays";
      EXPECT_TRUE(popups->currentPopup() && popups->currentPopup()->frameGroup == "message_popup");
    } else {
      // Read from the player's list and not through the board, which has been left for home by
      // now.
      EXPECT_EQ(player->games[0]->status, "cancelled_" + std::to_string(c.mySide));
      EXPECT_EQ(shown.front(), "home {}");
      // Surrender leaves through the same tracked exit as the back button, so "Back" follows "Give
      // up".
      EXPECT_EQ(analytics.events, (std::vector<std::string>{"End of round:Give up", "End of round:Back"}));
    }
  }
  // "No" keeps the match.
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 2)});
  ASSERT_TRUE(tapOn("btnSurrender"));
  answerPopup("right_btn");
  EXPECT_EQ(askedCount("cancelMatch"), 0u);
  EXPECT_TRUE(shown.empty());
}

TEST_F(StatsEndTest, ChatProfileAndHome) {
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 2)}, true);
  // Opening with animate brings up the summary at once; it has to go before the chat icon is
  // tapped. The chat then receives animate as true.
  popups->closeCurrentPopup();
  ASSERT_TRUE(tapOn("touchzone_icnChat"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), R"(chat {"animate":true,"game":"m1"})");

  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 2)});
  ASSERT_TRUE(tapOn("touchzone_opponent_profile"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), R"(player_profile {"game":"m1","user":"o_m1"})");

  startBoard();
  Value waiting = matchRecord("m1", 1, 1, 5, 0);
  // The id "unknown_id" marks an opponent who is not known yet. The tap on the profile must show
  // nothing, so the later `home {}` is the first entry in `shown`.
  waiting["player2"] = user("unknown_id", "?");
  openBoard({waiting});
  ASSERT_TRUE(tapOn("touchzone_opponent_profile"));
  harness().advance(400);
  EXPECT_TRUE(shown.empty()) << "no profile for the placeholder opponent";
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(400);
  EXPECT_EQ(shown.front(), "home {}");
  EXPECT_EQ(analytics.events, std::vector<std::string>{"End of round:Back"});

  // The back key leaves for home too.
  startBoard();
  openBoard({matchRecord("m1", 1, 2, 5, 2)});
  // A key press is sent as its two halves, down and then up.
  harness().app().loop().emitKey("back", "down");
  harness().app().loop().emitKey("back", "up");
  harness().advance(400);
  EXPECT_EQ(shown.front(), "home {}");
}

TEST_F(StatsEndTest, AfterARoundTheBarMovesAndTheSummaryOpens) {
  startBoard();
  // My round 2 just finished with 5 x 90; the opponent's 5 x 60 are in.
  openBoard({matchRecord("m1", 2, 2, 5, 5)}, true);
  // The player is on side 2 here, yet the bar still counts the player's own points as blue: 450 of
  // 750 puts the end at 0.2 * travel.
  const double end = boardRules::barOf(450, 300, true, board()->travel()).position;
  ASSERT_EQ(opened["ResumePopup"].size(), 1u) << "at once without a level-up";
  EXPECT_EQ(opened["ResumePopup"][0]["roundId"], 2);
  // 450 points move for 1800 ms from no blue.
  EXPECT_LT(board()->blueBox(2)->maskX, end - 1);
  // With the 400 ms spent in openBoard this makes 2200 ms, past the 1800 ms of the move.
  harness().advance(1800);
  EXPECT_NEAR(board()->blueBox(2)->maskX, end, 1e-6);
  EXPECT_NEAR(board()->cursor(2)->x, end, 1e-6);

  // After a level-up the summary waits 1500 ms, and only on the board.
  startBoard();
  openBoard({matchRecord("m1", 2, 2, 5, 5)}, true, true);
  EXPECT_TRUE(opened["ResumePopup"].empty());
  // 400 ms from openBoard and 1200 ms here make 1600 ms, just past the delay of 1500 ms.
  harness().advance(1200);
  ASSERT_EQ(opened["ResumePopup"].size(), 1u);

  startBoard();
  openBoard({matchRecord("m1", 2, 2, 5, 5)}, true, true);
  ASSERT_TRUE(tapOn("touchzone_back"));
  // Long enough for the delayed summary to have come due, so an empty list shows that leaving the
  // board held it back.
  harness().advance(2000);
  EXPECT_TRUE(opened["ResumePopup"].empty()) << "the player left the board";
}

// On the card, side 1 is the player whichever side they hold in the match. A forfeit or expiry
// outweighs the points: 400 against 100 is still lost, with a gain of 0. The other gains fit the
// player's points divided by 100, rounded down, plus 1: 250 points give 3 and 900 give 10. A tie
// names side 2 as winner, and only isVisible1 and isVisible2 depend on the player's side.
TEST_F(StatsEndTest, EndMatchCardOutcomesAndGains) {
  struct Case {
    const char* what;
    int mySide;
    const char* status;
    int mine, theirs;  // points a question, over one round of five
    const char* outcome;
    int winner;
    const char* gain;
    int visible1;
  } cases[] = {
      {"own forfeit", 1, "cancelled_1", 80, 20, "home_lost_game", 2, "0", 1},
      {"own expiry as player 2", 2, "expired_2", 80, 20, "home_lost_game", 2, "0", 1},
      {"opponent forfeit", 1, "cancelled_2", 50, 180, "home_won_game", 1, "3", 1},
      {"opponent expiry", 2, "expired_1", 60, 180, "home_won_game", 1, "4", 1},
      {"won", 1, "finished", 180, 20, "home_won_game", 1, "10", 1},
      {"lost", 1, "finished", 20, 180, "home_lost_game", 2, "2", 1},
      {"tie 0 against 0 as player 1", 1, "finished", 0, 0, "game_tie", 2, "1", 1},
      {"tie as player 2", 2, "finished", 100, 100, "game_tie", 2, "6", 0},
  };
  startBoard();
  // Per card side: width and height for the winner, then width and height otherwise. The eight
  // numbers all differ, so a mixed-up field or side cannot pass unnoticed.
  const CardAvatarSizes sizes[2] = {{80, 81, 50, 51}, {82, 83, 52, 53}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value record = matchRecord("m1", c.mySide, 1, 5, 5, c.status, 3600, true, "Them", c.mine);
    // matchRecord takes only the player's points a question, so the opponent's answers are
    // replaced here, under the key of the other side.
    record["rounds"][0][c.mySide == 1 ? "answers2" : "answers1"] = answersOf(5, c.theirs);
    auto game = Game::fromServer(record, player->profile, &player->context());
    ASSERT_TRUE(game);
    // opponentIndex counts from 1 and the array from 0. Level 0 stands for an unknown level, for
    // which the card gives 99.
    game->players[game->opponentIndex - 1]->level = 0;
    Value card = endMatchCardData(*game, sizes);
    EXPECT_EQ(card["score1"], 5 * c.mine);
    EXPECT_EQ(card["score2"], 5 * c.theirs);
    EXPECT_EQ(card["username2"], "Them");
    EXPECT_EQ(card["outcome"], c.outcome);
    EXPECT_EQ(card["winner"], c.winner);
    EXPECT_EQ(card["gain1"], c.gain);
    EXPECT_EQ(card["gain2"], "0");
    EXPECT_EQ(card["isVisible1"], c.visible1);
    EXPECT_EQ(card["isVisible2"], 1 - c.visible1);
    EXPECT_EQ(card["star_suffix_1"], c.winner == 1 ? "" : "_grey");
    EXPECT_EQ(card["icn_suffix_2"], c.winner == 2 ? "" : "_grey");
    const bool tie = std::string(c.outcome) == "game_tie";
    // In a tie neither avatar gets the winner's size, although side 2 is named as winner.
    EXPECT_EQ(card["width_1"], c.winner == 1 && !tie ? 80 : 50);
    EXPECT_EQ(card["height_2"], c.winner == 2 && !tie ? 83 : 53);
    EXPECT_EQ(card["level_2"], 99) << "no level known";
    EXPECT_EQ(card["game"], "m1");
  }
}

TEST_F(StatsEndTest, AnEndedMatchOpensItsCardAtEveryShow) {
  startBoard();
  openBoard({matchRecord("m1", 1, 6, 5, 5, "finished")});
  // The card opens although the board was shown without animate, unlike the round summary.
  ASSERT_EQ(opened["EndMatchPopup"].size(), 1u);
  EXPECT_EQ(opened["EndMatchPopup"][0]["outcome"], "home_won_game");
  EXPECT_EQ(player->lastSeenRate, 4) << "the rating prompt's round count is reached";
  EXPECT_TRUE(opened["ResumePopup"].empty());
  popups->closeCurrentPopup();
  ASSERT_TRUE(scenes().switchScene("home", 0));
  harness().advance(400);
  ASSERT_TRUE(scenes().switchScene("stats_end", 0, {{"game", "m1"}}));
  harness().advance(400);
  // There is no new startBoard in between, so the count covers both shows.
  EXPECT_EQ(opened["EndMatchPopup"].size(), 2u);
}

TEST_F(StatsEndTest, FitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      startBoard(device, language);
      // Their turn: every button shows; round 3 waits with its box.
      openBoard({matchRecord("m1", 1, 2, 5, 2), matchRecord("m2", 1, 1, 0, 0)});
      std::vector<std::pair<std::string, engine::Bounds>> parts;
      for (const char* name : {"btnBack", "icnChat", "avatar_1", "avatar_2", "namePlayer1", "namePlayer2", "p1Score",
                               "p2Score", "total_label", "btnPlay", "btnSurrender", "btnNextGame"}) {
        engine::DisplayObject* o = element(name);
        ASSERT_NE(o, nullptr) << name;
        parts.emplace_back(name, o->contentBounds());
      }
      for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        parts.emplace_back("round_label" + n, element("round_label" + n)->contentBounds());
        // The six box areas come from the layout, not from drawn objects, because this match draws
        // a box only in slot 3. Thus the free slots are checked for collisions as well.
        const Value* box = screens().findFrame("emptyBox" + n, "statsEnd");
        ASSERT_NE(box, nullptr);
        // The frame gives the box's centre, with x measured from the middle of the screen: x = 0
        // lands at half the screen width. The bounds then reach half the size to each side.
        const double x = (*box)["x"].get<double>() + screen().xMax / 2, y = (*box)["y"].get<double>();
        const double w = (*box)["w"].get<double>(), h = (*box)["h"].get<double>();
        parts.emplace_back("box " + n, engine::Bounds{x - w / 2, y - h / 2, x + w / 2, y + h / 2});
      }
      parts.emplace_back("cat1_title", element("cat1_title")->contentBounds());
      for (const auto& [name, b] : parts) {
        // A part without width has nothing drawn and would pass the overlap checks below for no
        // good reason.
        EXPECT_GT(b.width(), 0) << name;
        expectInside(b, screen(), name);
      }
      for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " and " << parts[j].first;
      // Raw keys such as home_won_game contain underscores and the displayed texts do not, so a
      // single underscore betrays a missing translation.
      for (const char* text : {"text_play", "btnNextGameTxt", "round_label1", "total_label"})
        EXPECT_EQ(textOf(text).find('_'), std::string::npos) << textOf(text);
      EXPECT_EQ(board()->boxText()->text().find('_'), std::string::npos);
      const double scale = field(screens().symbols(), "GAME_SCALE").get<double>();
      for (const char* zone : {"touchzone_back", "touchzone_icnChat", "touchzone_opponent_profile", "touchzone_cat_1",
                               "btnPlay", "btnSurrender"}) {
        const engine::Bounds b = element(zone)->contentBounds();
        // The minimum height grows with the device's scale; half a unit is allowed for rounding.
        EXPECT_GE(b.height(), 44 * scale - 0.5) << zone;
      }
    }
  }
}

TEST_F(StatsEndTest, LooksAsCommittedInProgressAndFinished) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    startBoard(device);
    // Round 3 is under way: two of the player's answers are in and all five of the opponent's.
    openBoard({matchRecord("m1", 1, 3, 2, 5), matchRecord("m2", 1, 1, 0, 0)});
    harness().advance(600);
    expectLooksAsCommitted("stats_end", std::string("board_in_progress_") + suffix);
    startBoard(device);
    openBoard({matchRecord("m1", 1, 6, 5, 5, "finished")});
    // The card opens by itself over an ended match; closing it leaves the board alone in the
    // picture.
    popups->closeCurrentPopup();
    harness().advance(600);
    expectLooksAsCommitted("stats_end", std::string("board_finished_") + suffix);
  }
}

}  // namespace
}  // namespace vantrel::testing
