// The home screen through the harness with its real layouts: what the list shows and
// in which order, when the refresh chain asks the backend and what it does with the
// answers, the lives countdown, the social banner, the first-play marker and the
// back key.
#include "scenes/home/home.hpp"

#include <filesystem>

#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/plugins/local_push.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "home_fixture.hpp"
#include "model/scores_manager.hpp"
#include "online/ab_tester.hpp"
#include "online/notifications_manager.hpp"
#include "scenes/home/exit_game.hpp"
#include "scenes/home/home_factory.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/widgets/avatar.hpp"
#include "ui/widgets/pull_to_refresh.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// Matches by how they stand for the player (side 1 unless said otherwise).
Value myTurn(HomeFixture& f, const std::string& id) { return f.matchRecord(id, 1, 2, 0, 5); }

// Adds ways to look at the built screen and to act on it. Positions in the list count matches from
// 1 and skip the header rows, so position 1 is the first entry of home()->ordered().
class HomeTest : public HomeFixture {
 protected:
  // The list draws its rows when a frame is drawn; the harness draws none by itself.
  bool tapOnRow(int position) {
    home()->list()->tableView()->reloadData();
    harness().advance(20);
    SceneFiller* row = home()->list()->itemFiller(position);
    // A row that is not drawn, or whose name is off the stage, gives false, so callers assert on
    // the result before they look at what the tap did.
    engine::DisplayObject* name = row ? row->getElement("username") : nullptr;
    if (!name || !name->onStage()) return false;
    const engine::Bounds b = name->contentBounds();
    // Aims at the middle of the name text, which lies inside the row and away from its edges.
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
  }
  // The order home lists the matches in, which can differ from the order in player->games.
  std::vector<std::string> orderedIds() {
    std::vector<std::string> ids;
    for (const auto& g : home()->ordered().games) ids.push_back(g->objectId);
    return ids;
  }
  std::string textOf(SceneFiller* filler, const std::string& name) {
    auto* t = filler ? dynamic_cast<engine::Text*>(filler->getElement(name)) : nullptr;
    // A missing filler, a missing element and an element that is not a text all give this marker,
    // so a comparison fails with a readable value instead of a crash.
    return t ? t->text() : "<none>";
  }
  double alphaOf(const std::string& name) {
    SceneFiller* f = home()->filler();
    engine::DisplayObject* o = f->getElement(name);
    // Layout names can belong to single elements or to groups, so both are tried. A name found in
    // neither records a failure and gives -1, which no expected alpha equals.
    if (!o) o = f->getGroup(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->alpha : -1;
  }
  double listY() { return home()->filler()->getGroup(Home::kList)->y; }
  // Leaves through another scene so that home gets a new show, and with it a new chain. The last
  // wait is as long as openHome's, enough for a chain that no popup holds up.
  void goAwayAndBack() {
    ASSERT_TRUE(scenes().switchScene("options", 0));
    harness().advance(400);
    ASSERT_TRUE(scenes().switchScene("home", 0));
    harness().advance(1500);
  }
  // Sends the system event through the same event manager that home was built with.
  void resume() { services_.eventManager->fire("system", {Value{{"type", "applicationResume"}}}); }
};

// ---- the list -------------------------------------------------------------

TEST_F(HomeTest, MatchesAreOrderedIntoSectionsWithHeaders) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below capture nothing and get the fixture as an
    // argument. The records are thus built after startHome, when the clock that dates them exists.
    std::vector<Value> (*matches)(HomeFixture&);
    std::vector<std::string> order;
    // The id is the position of the section's first match. With two of the player's turns, two of
    // the opponent's and one ended match, the headers carry 1, 3 and 5.
    Value headers;
    std::vector<std::string> left;  // what stays in the player's matches
  };
  const Case cases[] = {
      {"no match", [](HomeFixture&) { return std::vector<Value>{}; }, {}, Value::array(), {}},
      {"finished only",
       [](HomeFixture& f) {
         // A cancelled match goes into the finished section although it has just two rounds; its
         // status decides, not the number of rounds.
         return std::vector<Value>{f.matchRecord("f1", 1, 6, 5, 5, "finished"),
                                   f.matchRecord("f2", 2, 2, 5, 5, "cancelled_1")};
       },
       {"f1", "f2"},
       Value::array({{{"title", "finished_games"}, {"id", 1}}}),
       {"f1", "f2"}},
      {"every section, in the player's order within each",
       [](HomeFixture& f) {
         // t1 has 5 answers against 2, so the opponent is to play; y1 and y2 have 0 against 5, so
         // the player is. The expired e1 counts as finished, whoever was to play.
         return std::vector<Value>{f.matchRecord("t1", 1, 2, 5, 2), myTurn(f, "y1"),
                                   f.matchRecord("e1", 1, 2, 5, 0, "expired_2"), myTurn(f, "y2"),
                                   // round 1 without a category, the player second: not listed
                                   f.matchRecord("w1", 2, 1, 0, 0, "in_progress", 3600, false),
                                   f.matchRecord("t2", 2, 3, 5, 1)};
       },
       {"y1", "y2", "t1", "t2", "e1"},
       Value::array({{{"title", "your_turn"}, {"id", 1}},
                     {{"title", "enemy_turn"}, {"id", 3}},
                     {{"title", "finished_games"}, {"id", 5}}}),
       {"t1", "y1", "e1", "y2", "t2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startHome();
    giveMatches(c.matches(*this));
    openHome();
    EXPECT_EQ(orderedIds(), c.order);
    std::vector<std::string> left;
    // Opening home takes w1 out of the player's own matches too, while the rest keep the order
    // they were given in and are not sorted by section.
    for (const auto& g : player->games) left.push_back(g->objectId);
    EXPECT_EQ(left, c.left);
    // The translator gives back its key, so titles are compared as text keys and do not depend on
    // the language.
    const auto prepared = homeList::prepareData(home()->ordered(), config(), [](const std::string& k) { return k; });
    ASSERT_EQ(prepared.headers.size(), c.headers.size());
    for (std::size_t h = 0; h < c.headers.size(); ++h) {
      EXPECT_EQ(prepared.headers[h]["title"], c.headers[h]["title"]);
      EXPECT_EQ(prepared.headers[h]["id"], c.headers[h]["id"]);
    }
    EXPECT_EQ(linesWith({"malformed expression"}), 0u) << "the header rows fill the template cleanly";
    // The list draws a header row before each section's first match.
    ASSERT_NE(home()->list(), nullptr);
    // The third case makes 8 rows: five matches and three headers.
    EXPECT_EQ(home()->list()->tableView()->getNumRows(), c.order.size() + c.headers.size());
    // yourTurn is set and saved with the matches.
    const auto saved = engine::readJsonFile(documents() / "player_profile.json");
    // Opening home must also have written the profile file; the loop below compares its yourTurn
    // flags with those in memory.
    ASSERT_TRUE(saved);
    for (const auto& g : home()->ordered().games) {
      // Ids starting with y come from myTurn, so the first letter tells whose turn is expected.
      EXPECT_EQ(g->yourTurn, g->objectId[0] == 'y') << g->objectId;
      for (const Value& m : field(*saved, "games"))
        if (field(m, "objectId") == g->objectId) {
          EXPECT_EQ(field(m, "yourTurn"), g->yourTurn) << g->objectId;
        }
    }
  }
}

TEST_F(HomeTest, RowsAndTheTopBarDrawEachAvatarFromItsCode) {
  struct Case {
    const char* name;
    Value picture;  // the opponent's; null: none in the record
    const char* drawn;
  };
  const Case cases[] = {
      {"an avatar code", kAvatarCode, "avatar"},
      {"no picture: a random free avatar", Value(), "avatar"},
      {"a code counted from 0, which no avatar has", "1;0,0;1,1;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0",
       "placeholder"},
      {"the picture asked for", "placeholder", "placeholder"},
  };
  startHome();
  markPlayedBefore();
  std::vector<Value> records;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Value record = matchRecord("m" + std::to_string(i), 1, 2, 0, 5);
    // A null picture stands for a record without the field, so the key is erased; storing a null
    // value would be a different input.
    if (cases[i].picture.is_null())
      record["player2"].erase("picture");
    else
      record["player2"]["picture"] = cases[i].picture;
    records.push_back(record);
  }
  giveMatches(records);
  openHome();
  home()->list()->tableView()->reloadData();
  harness().advance(20);
  auto drawnIn = [](SceneFiller* filler, const char* element) -> std::string {
    // The avatar is a widget behind the layout element, so the check goes through the element's
    // class entry to ask the widget what it really drew.
    Element* e = filler ? filler->getElementClass(element) : nullptr;
    auto* avatar = e ? dynamic_cast<Avatar*>(e->widget.get()) : nullptr;
    return avatar ? avatar->pictureType() : "<none>";
  };
  // All the records are the player's turn, so they stay in one section in the order given, and
  // case i is drawn in row i + 1.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(drawnIn(home()->list()->itemFiller(static_cast<int>(i) + 1), "avatar"), cases[i].drawn);
  }
  EXPECT_EQ(drawnIn(home()->filler(), "avatar_profil"), "avatar") << "the player's own, in the top bar";
}

TEST_F(HomeTest, FirstMatchIllustrationOnlyOnAFirstRunWithoutMatches) {
  // The illustration needs both conditions: a first run with a match hides it, and so does a later
  // run without one.
  const struct {
    bool firstRun;
    bool withMatch;
    double alpha;
  } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.firstRun << c.withMatch);
    startHome();
    if (!c.firstRun) markPlayedBefore();
    if (c.withMatch) giveMatches({myTurn(*this, "y1")});
    openHome();
    EXPECT_DOUBLE_EQ(alphaOf("illu_group"), c.alpha);
  }
}

TEST_F(HomeTest, RowsSayTheRoundTheResultAndTheTimeToExpiry) {
  startHome();
  markPlayedBefore();
  struct Case {
    const char* what;
    Value record;
    const char* round;
    const char* layout;
    std::array<int, 3> color;
    double avatarAlpha;
  };
  // Both sides done with round 3 means round 4 comes next, while 5 answers against 2 stay on round
  // 3. The badge cases count 48 hours from updatedAt: 3660 seconds ago leaves 46 hours 59 minutes,
  // shown as 47h. A full 48 hours and a time already past both keep the plain layout.
  const Case cases[] = {
      {"both done with round 3", matchRecord("a", 1, 3, 5, 5), "home_round 4", "round_text_layout", {132, 132, 132}, 1},
      {"only the player done with round 3",
       matchRecord("b", 1, 3, 5, 2),
       "home_round 3",
       "round_text_layout",
       {132, 132, 132},
       1},
      {"forfeited",
       matchRecord("c", 1, 2, 3, 5, "cancelled_2"),
       "home_forfaited_game",
       "round_text_layout",
       {132, 132, 132},
       0.7},
      {"expired", matchRecord("d", 2, 2, 5, 0, "expired_1"), "game_expired", "round_text_layout", {132, 132, 132}, 0.7},
      {"won", matchRecord("e", 1, 6, 5, 5, "finished"), "home_won_game", "round_text_layout", {65, 201, 113}, 0.7},
      {"lost",
       matchRecord("f", 2, 6, 5, 5, "finished", 3600, true, "Them", 40),
       "home_lost_game",
       "round_text_layout",
       {255, 98, 98},
       0.7},
      {"tie",
       matchRecord("t", 1, 6, 5, 5, "finished", 3600, true, "Them", 60),
       "home_tie_game",
       "round_text_layout",
       {132, 132, 132},
       0.7},
      {"47 hours left",
       matchRecord("g", 1, 2, 0, 5, "in_progress", 3600 + 60),
       "home_round 2",
       "round_expire_layout",
       {132, 132, 132},
       1},
      {"48 hours left",
       matchRecord("h", 1, 2, 0, 5, "in_progress", 0),
       "home_round 2",
       "round_text_layout",
       {132, 132, 132},
       1},
      {"past expiry",
       matchRecord("i", 1, 2, 0, 5, "in_progress", 50 * 3600),
       "home_round 2",
       "round_text_layout",
       {132, 132, 132},
       1},
  };
  // Calls the ordering and row functions directly with no screen open, so each case is a list of
  // one match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    giveMatches({c.record});
    // A copy of the list for orderMatches to work on; the Game objects in it are still shared with
    // the player.
    std::vector<std::shared_ptr<Game>> games = player->games;
    const auto ordered = homeList::orderMatches(games);
    ASSERT_EQ(ordered.games.size(), 1u);
    const auto rows = homeList::prepareData(ordered, config(), [](const std::string& k) { return k; }).rows;
    EXPECT_EQ(rows[0]["round"], c.round);
    EXPECT_EQ(rows[0]["layout"], c.layout);
    EXPECT_EQ(rows[0]["avatar_alpha"], c.avatarAlpha);
    EXPECT_EQ(rows[0]["username"], "Them");
    EXPECT_EQ(rows[0]["btn_img"], "assets/generic/buttons/box_white_bottom.png");
    // The table holds 0 to 255 and the rows hold fractions, so 65 becomes 65 / 255, about 0.255.
    const Value color = {c.color[0] / 255.0, c.color[1] / 255.0, c.color[2] / 255.0};
    EXPECT_EQ(rows[0]["fontColorRound"], color);
    if (std::string(c.layout) == "round_expire_layout") {
      EXPECT_EQ(ordered.games[0]->getExpirationTime(), 47);
      EXPECT_EQ(rows[0]["time"], "47h");
    }
  }
  // On screen: the texts in the player's language, the badge only on the expiring row,
  // "middle" backgrounds above the last row of a section.
  giveMatches({matchRecord("a", 1, 3, 5, 5), matchRecord("g", 1, 2, 0, 5, "in_progress", 3600 + 60)});
  openHome();
  home()->list()->tableView()->reloadData();
  harness().advance(20);
  std::map<std::string, SceneFiller*> rows;
  // Rows are kept by match id, so the checks below hold whichever of the two matches is listed
  // first.
  for (int id = 1; id <= 2; ++id) rows[home()->ordered().games[id - 1]->objectId] = home()->list()->itemFiller(id);
  ASSERT_TRUE(rows["a"] && rows["g"]);
  EXPECT_EQ(textOf(rows["g"], "round"), "Round 2");
  EXPECT_EQ(textOf(rows["g"], "time"), "47h");
  EXPECT_EQ(textOf(rows["a"], "round"), "Round 4");
  // The time text exists just in the expiring layout, so a row with the plain one has no such
  // element at all, not an empty one.
  EXPECT_EQ(rows["a"]->getElement("time"), nullptr);
  EXPECT_EQ(textOf(home()->list()->headerFiller(1), "header_title"), "Your turn");
}

TEST_F(HomeTest, ARowOpensItsMatchBoardAndWaitsForARunningPull) {
  startHome();
  probe("stats_end");  // what home hands the board, heard by a probe
  markPlayedBefore();
  giveMatches({myTurn(*this, "y1")});
  openHome();
  harness().advance(600);  // the list takes no tap in its first 500 ms
  ASSERT_TRUE(tapOnRow(1));
  harness().advance(50);
  // The board is handed the match's id, not the match itself. The second entry shows that the
  // scene change also finished.
  EXPECT_EQ(shown, (std::vector<std::string>{"stats_end {\"animate\":false,\"game\":\"y1\"}", "stats_end did"}));

  harness().advance(400);
  ASSERT_TRUE(scenes().switchScene("home", 0));
  harness().advance(1500);
  // Forgets the first opening, so that an empty list below means the tap has not opened anything
  // yet.
  shown.clear();
  answers.erase("me");
  http().hang("POST", "http://127.0.0.1:1337/parse/functions/me");
  home()->pull()->refresh();  // a pull that the backend keeps waiting
  ASSERT_TRUE(home()->pull()->refreshing());
  // The list was shown again, so its first 500 ms without taps have to pass once more.
  harness().advance(600);
  ASSERT_TRUE(tapOnRow(1));
  // Stops 50 ms short of the wait, and the next step goes 50 ms beyond it. The board then opens
  // although the backend has still not answered, so a hanging pull cannot block a row for good.
  harness().advance(PullToRefresh::kScrollTime + Home::kTapAfterPullMs - 50);
  EXPECT_TRUE(shown.empty());
  harness().advance(100);
  EXPECT_FALSE(shown.empty());
}

// ---- the refresh chain ----------------------------------------------------

TEST_F(HomeTest, ShowsRefreshWhenForcedAndOnlyThen) {
  // stateAge is in seconds. `asks` says whether the chain goes to the backend, and abStarts how
  // often the A/B client is started.
  struct Case {
    const char* what;
    bool applicationStarted;
    bool dev;
    bool justPlayed;
    std::int64_t stateAge;
    bool asks;
    int abStarts;
  };
  // An age of 10 is fresh and 3601 is one second over the hour. Developer mode cancels just the
  // refresh at the start of a run: with an old state it asks again, but the A/B client stays off.
  const Case cases[] = {
      {"start of a run", true, false, false, 10, true, 1},
      {"start of a run in developer mode", true, true, false, 10, false, 0},
      {"developer mode, old state", true, true, false, 3601, true, 0},
      {"a later show", false, false, false, 10, false, 0},
      {"after a match", false, false, true, 10, true, 0},
      {"state older than an hour", false, false, false, 3601, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startHome();
    markPlayedBefore();
    int abStarts = 0, pushes = 0, adsAllowed = 0;
    outside.startAbTester = [&abStarts](const Value& who, std::function<void()> ready) {
      EXPECT_EQ(who, (Value{{"userID", kMe}, {"country", "US"}}));
      ++abStarts;
      // Reports ready at once, so the chain is not held up by the A/B client.
      ready();
    };
    outside.registerPush = [&pushes] { ++pushes; };
    outside.allowAds = [&adsAllowed] { ++adsAllowed; };
    player->country = "US";
    config()["dev"] = c.dev;
    player->applicationStarted = c.applicationStarted;
    player->justPlayed = c.justPlayed;
    player->lastRefresh = harness().app().wallClock().now() - c.stateAge;
    // Starts from a number other than 0, so that the 0 checked below proves the chain cleared the
    // badge.
    native().setBadge(5);
    ASSERT_TRUE(scenes().switchScene("home", 0));
    // Early enough to catch a forced chain still running; the overlay must be up now and gone
    // after the longer wait.
    harness().advance(50);
    const LoadingPopup* loading = popups->loading().current();
    EXPECT_EQ(loading && loading->active, c.asks) << "the loading overlay shows while a forced chain runs";
    harness().advance(1500);
    // The order counts as well: the playlists are asked for before the player's state.
    EXPECT_EQ(asked(), (c.asks ? std::vector<std::string>{"Playlist", "me"} : std::vector<std::string>{}));
    EXPECT_EQ(abStarts, c.abStarts);
    EXPECT_EQ(pushes, 1) << "push registration on every chain";
    EXPECT_EQ(adsAllowed, 1) << "ads are allowed after every chain";
    EXPECT_EQ(native().badge(), 0);
    EXPECT_FALSE(player->justPlayed);
    // The flag is used up by the first chain, so later shows do not count as a start. Developer
    // mode leaves it set.
    EXPECT_EQ(player->applicationStarted, c.applicationStarted && c.dev) << "developer mode keeps the flag";
    EXPECT_TRUE(home()->ready());
    EXPECT_FALSE(home()->busy());
    EXPECT_FALSE(popups->loading().current() && popups->loading().current()->active);
  }
}

TEST_F(HomeTest, AFailedChainShowsOneErrorAndTheScreenIsStillRebuilt) {
  for (const char* failingStep : {"Playlist", "me"}) {
    SCOPED_TRACE(failingStep);
    startHome();
    markPlayedBefore();
    failing[failingStep] = 400;
    giveMatches({myTurn(*this, "y1")});
    ASSERT_TRUE(scenes().switchScene("home", 0));
    harness().advance(1500);
    ASSERT_NE(popups->currentPopup(), nullptr) << "the error message";
    EXPECT_EQ(linesWith({"[HOME]", "Error: "}), 1u);
    EXPECT_FALSE(home()->ready()) << "the chain ends when the message closes";
    // The steps run one after the other, and a failed Playlist ends the chain before "me" is
    // asked.
    EXPECT_EQ(askedCount("me"), std::string(failingStep) == "me" ? 1u : 0u);
    // Kept just to compare addresses: the rebuild replaces the filler, so this pointer must not be
    // followed afterwards.
    const SceneFiller* before = home()->filler();
    ASSERT_TRUE(tapOn("ok_btn"));
    harness().advance(800);
    EXPECT_EQ(popups->currentPopup(), nullptr);
    EXPECT_TRUE(home()->ready());
    EXPECT_NE(home()->filler(), before) << "rebuilt from the local data";
    EXPECT_EQ(orderedIds(), std::vector<std::string>{"y1"});
    // Still the one line counted before the message was closed, so closing it does not report the
    // error a second time.
    EXPECT_EQ(linesWith({"[HOME]", "Error: "}), 1u) << "one error popup";
  }
}

TEST_F(HomeTest, TheAppResumingRefreshesOnlyAfterTwoMinutes) {
  startHome();
  markPlayedBefore();
  openHome();
  clearAsked();
  harness().advance(100 * 1000);
  resume();
  harness().advance(1000);
  EXPECT_EQ(asked(), std::vector<std::string>{}) << "100 s after the last resume refresh";
  // 100 + 1 + 29 seconds make 130, over the two minutes. The resume at 100 seconds must not have
  // restarted the clock, or this one would come after just 30.
  harness().advance(29 * 1000);
  resume();
  harness().advance(1000);
  EXPECT_EQ(asked(), (std::vector<std::string>{"Playlist", "me"})) << "130 s after";
  EXPECT_FALSE(popups->loading().current() && popups->loading().current()->active) << "quiet";
  clearAsked();
  resume();
  harness().advance(1000);
  EXPECT_EQ(asked(), std::vector<std::string>{}) << "the clock starts again at the refresh";
}

TEST_F(HomeTest, ARefreshAskedForDuringAChainJoinsItAndAQueuedResultIsSentOnce) {
  startHome();
  markPlayedBefore();
  giveMatches({myTurn(*this, "y1")});
  RoundResult waiting;
  waiting.gameId = "y1";
  // The id matchRecord gives the second round of y1, the one the player still has to play.
  waiting.roundId = "y1r2";
  waiting.scoreData = answersOf(5, 80);
  // Leaves a result on disk, keyed by its match, before home opens, as if an earlier attempt to
  // send it had not gone through.
  ASSERT_TRUE(engine::writeFileAtomic(documents() / ScoresManager::kFile, Value{{"y1", waiting.toValue()}}.dump()));
  ASSERT_TRUE(scenes().switchScene("home", 0));
  // Long enough for the chain to start and too short for it to end; the next line makes sure of
  // that, since the calls below have to arrive while it runs.
  harness().advance(20);
  ASSERT_TRUE(home()->chain().running());
  home()->pullToRefresh();  // a due life, say
  home()->pullToRefresh();
  harness().advance(2000);
  EXPECT_EQ(askedCount("me"), 1u);
  EXPECT_EQ(askedCount("Playlist"), 1u);
  EXPECT_EQ(askedCount("endRound"), 1u) << "the waiting result is sent again once";
  EXPECT_TRUE(home()->ready());
  // A chain with nothing to ask still tells its end on a later turn, never inside the call.
  int ends = 0;
  home()->chain().run(false, true, [&ends] { ++ends; });
  EXPECT_EQ(ends, 0);
  harness().advance(20);
  EXPECT_EQ(ends, 1);
}

TEST_F(HomeTest, TheFirstRunMessageShowsOnceAndNoGiftCheckRunsThatRun) {
  startHome();  // no marker: the first run
  // A linked player and a working connect are what the gift check needs. With both in place, zero
  // connects shows that the first run itself held it back.
  player->setFacebookConnected(true);
  int connects = 0;
  outside.facebookConnect = [&connects] {
    ++connects;
    return Executor([](Deferred d, const Values&) { d.success(); });
  };
  player->profile->level = 1;
  openHome();
  ASSERT_NE(popups->currentPopup(), nullptr);
  EXPECT_TRUE(home()->chain().firstRunMessageShown());
  EXPECT_FALSE(home()->ready()) << "the chain waits for the message";
  ASSERT_TRUE(tapOn("ok_btn"));
  harness().advance(800);
  EXPECT_TRUE(home()->ready());
  // Forces a full chain at the next show, so the message and the gift check both have a real
  // chance to appear again.
  player->justPlayed = true;
  goAwayAndBack();
  EXPECT_EQ(popups->currentPopup(), nullptr) << "once a run";
  EXPECT_EQ(connects, 0) << "no gift check in the first run";
  EXPECT_EQ(askedCount("Gift"), 0u);
  // Written during this run, so the next run no longer counts as the first.
  EXPECT_TRUE(fs::exists(documents() / FirstPlay::kMarkerFile));
}

TEST_F(HomeTest, TheFirstRunMessageShowsAPictureTheGameShipsWithItsText) {
  struct Case {
    const char* name;
    // Without a promotion the message falls back to the welcome coins, with another text and
    // another picture.
    std::optional<std::string> promo;  // the player state's first-launch text
    const char* picture;
  };
  const Case cases[] = {
      {"a first-launch promotion", "Double coins all weekend!", "assets/popups/reward_100/illu_promo.png"},
      {"the welcome coins", std::nullopt, "assets/popups/reward_100/illu_reward_100.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startHome();  // no marker: the first run
    player->profile->level = 1;
    // Set before home opens, because the message is built during the first chain.
    player->firstTimePromo = c.promo;
    openHome();
    Popup* message = popups->currentPopup();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->sceneFiller);
    auto* body = dynamic_cast<engine::Text*>(message->sceneFiller->getElement("message"));
    ASSERT_NE(body, nullptr);
    // The "?" stands in for a missing text, so the comparison fails clearly when the key is not in
    // the language file.
    EXPECT_EQ(body->text(), c.promo ? *c.promo : services_.texts->find("reward_100_description").value_or("?"));
    EXPECT_TRUE(fs::exists(kResources.locate(c.picture))) << c.picture << ": build the vantrel_art target first";
    auto* logo = dynamic_cast<engine::Image*>(message->sceneFiller->getElement("illustration"));
    ASSERT_NE(logo, nullptr) << "the illustration is drawn from its picture";
  }
}

TEST_F(HomeTest, TheGamesHomeStartsTheABClientOnceAndRegistersForPushesAfterEveryRefresh) {
  startHome();
  markPlayedBefore();
  engine::App& app = harness().app();
  engine::LocalPush push(app.loop(), app.files());
  std::vector<std::string> registered;
  // The callback takes the place of the backend's registration: it keeps the token and answers at
  // once with an installation id.
  NotificationsManager notifications(push, app.loop(), app.files(), config(), *services_.log,
                                     [&registered](const std::string& token, NotificationsManager::Answer answer) {
                                       registered.push_back(token);
                                       answer({{"response", {{"objectId", "inst1"}}}});
                                     });
  ABTester abTester(app.loop(), app.http(), app.files(), config(), *services_.log, app.wallClock(),
                    [] { return std::string("CET"); });
  // Plain pointers to locals of this test. They have to be cleared before the test returns,
  // because the fixture's own clean-up runs after these objects are gone.
  services_.abTester = &abTester;
  services_.notifications = &notifications;
  player->country = "FR";
  // Replaces the home factory that startHome installed, so the links to the A/B client and the
  // notifications are the game's own and `outside` plays no part.
  installHome(services_, analytics);  // the game's own home, over the set's services
  auto tokenAsks = [this] {
    std::vector<Value> bodies;
    // Picks the requests whose last 11 characters are /api/token/. The length test comes first
    // because the subtraction would wrap around on a shorter URL. A body that does not parse is
    // kept as null, so it still counts.
    for (const engine::HttpRequest& r : http().requests())
      if (r.url.size() > 11 && r.url.compare(r.url.size() - 11, 11, "/api/token/") == 0)
        bodies.push_back(engine::parseJson(r.body).value_or(Value()));
    return bodies;
  };
  openHome();
  ASSERT_EQ(tokenAsks().size(), 1u) << "the start of the run starts the A/B client";
  EXPECT_EQ(tokenAsks()[0], (Value{{"device_id", kMe}, {"country", "FR"}}));
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_FALSE(registered[0].empty());
  EXPECT_TRUE(fs::exists(documents() / NotificationsManager::kCookieFile));
  // This show is not forced and asks the backend nothing, yet its chain still registers for
  // pushes.
  goAwayAndBack();
  EXPECT_EQ(tokenAsks().size(), 1u) << "once a run";
  EXPECT_EQ(registered.size(), 2u) << "every refresh registers again";
  // Home goes while the two local services still exist; the pointers to them are cleared next.
  stopHome();
  services_.abTester = nullptr;
  services_.notifications = nullptr;
}

TEST_F(HomeTest, TheGiftCheckOffersReceivedLivesAndFriendsWithoutGifts) {
  startHome();
  markPlayedBefore();
  // Linked, past the first run and with a connect that succeeds: the conditions under which the
  // gift check goes ahead.
  player->setFacebookConnected(true);
  outside.facebookConnect = [] { return Executor([](Deferred d, const Values&) { d.success(); }); };
  outside.playingFriends = [](std::function<void(bool, const Value&)> callback) {
    callback(false, Value::array({{{"id", "fb2"}, {"name", "Friend Two"}},
                                  {{"id", "fb3"}, {"name", "Friend Three"}},
                                  {{"id", "fb9"}, {"name", "Friend Nine"}}}));
  };
  const Value me = {{"objectId", kMe}, {"facebookId", "fb1"}, {"fbUsername", "me.fb"}};
  // Pending and addressed to the player, so it is offered for acceptance. The gift below went the
  // other way and just marks fb3 as already served.
  const Value received = {{"objectId", "g1"},
                          {"status", "pending"},
                          {"userFrom", {{"objectId", "u9"}, {"facebookId", "fb9"}, {"fbUsername", "nine"}}},
                          {"userTo", me}};
  const Value sent = {{"objectId", "g2"},
                      {"status", "accepted"},
                      {"userFrom", me},
                      {"userTo", {{"objectId", "u3"}, {"facebookId", "fb3"}, {"fbUsername", "three"}}}};
  answers["Gift"] = {{"results", Value::array({received, sent})}};
  openHome();
  ASSERT_EQ(opened["AcceptLivesPopup"].size(), 1u);
  const Value& data = opened["AcceptLivesPopup"][0];
  EXPECT_EQ(data["gifts"], Value::array({received}));
  EXPECT_EQ(data["playerGifts"], Value::array({sent}));
  // Of the three friends, fb9 has a gift waiting for the player and fb3 has had one from the
  // player, which leaves fb2 to be offered.
  EXPECT_EQ(data["facebookUsers"], Value::array({{{"id", "fb2"}, {"name", "Friend Two"}}}));
  EXPECT_TRUE(home()->chain().giftCheckDone());
  EXPECT_EQ(linesWith({"Friend"}), 0u) << "no friend's name in the log";
  // The query: pending gifts to the player, and the player's gifts of the last 24 hours.
  const engine::HttpRequest* query = nullptr;
  for (const auto& r : http().requests())
    if (r.url.find("/classes/Gift") != std::string::npos) query = &r;
  ASSERT_NE(query, nullptr);
  const Value expected = HomeRefresh::giftQuery(kMe, harness().app().wallClock().now(), harness().app().wallClock());
  EXPECT_NE(query->url.find("include=userFrom"), std::string::npos) << query->url;
  // The second branch of the query holds the time limit. Its text has 20 characters: ten for the
  // date, a T, eight for the time and a Z, with no milliseconds.
  const std::string since = expected["where"]["$or"][1]["updatedAt"]["$gt"];
  EXPECT_EQ(since.size(), 20u);
  EXPECT_EQ(since.back(), 'Z');
  EXPECT_FALSE(home()->ready()) << "the chain waits for the popup";
  // Closing runs the callback that the recording popup kept from show, and that lets the chain
  // finish.
  popups->closeCurrentPopup();
  harness().advance(500);
  EXPECT_TRUE(home()->ready());
  player->justPlayed = true;
  goAwayAndBack();
  EXPECT_EQ(askedCount("Gift"), 1u) << "once a run";
}

// ---- the lives --------------------------------------------------------------

TEST_F(HomeTest, ADueLifeAddsExactlyOneLifeAndRefreshesOnce) {
  startHome();
  markPlayedBefore();
  openHome();
  // Several shows before counting: if each of them added a listener, removing the screen at the
  // end would not lower the count by exactly one.
  for (int i = 0; i < 3; ++i) goAwayAndBack();
  const std::size_t listeners = player->livesCountdown->listenerCount();
  // The state answers leave the count alone from now on.
  player->lives = 1;
  player->nextLifeIn = 2;
  // Restarts the countdown from the two seconds just set; changing nextLifeIn alone would leave
  // the running one as it was.
  player->livesKeeper().refreshLivesCountdown();
  harness().advance(500);
  EXPECT_EQ(textOf(home()->filler(), "timerColon"), ":");
  clearAsked();
  // 3.5 seconds in all, so the two-second countdown has run out once, which gives one life and one
  // request.
  harness().advance(3000);
  EXPECT_EQ(player->lives, 2);
  EXPECT_EQ(askedCount("me"), 1u) << "one refresh for the due life";
  // Lives full: the countdown stops at the next due life and shows "full".
  player->lives = player->maxLives;
  // Sets the countdown directly, so that it runs out while the lives are already at their maximum.
  player->livesCountdown->setTime(2, harness().app().wallClock().now());
  harness().advance(4000);
  EXPECT_EQ(player->lives, player->maxLives);
  EXPECT_TRUE(player->livesCountdown->stopped());
  EXPECT_EQ(textOf(home()->filler(), "timerMinutes"), "Full");
  EXPECT_DOUBLE_EQ(alphaOf("timerColon"), 0);
  // Its listener goes with the screen.
  scenes().removeScene("home");
  // The countdown belongs to the player and outlives the screen, so a listener left behind would
  // go on calling into a home that no longer exists.
  EXPECT_EQ(home(), nullptr);
  EXPECT_EQ(player->livesCountdown->listenerCount(), listeners - 1);
}

TEST_F(HomeTest, TheLivesButtonOpensThePopupOfTheLivesKind) {
  // -1 means unlimited lives: the countdown gives way to a text and the button opens another
  // popup.
  for (const long long lives : {2LL, -1LL}) {
    SCOPED_TRACE(lives);
    startHome();
    markPlayedBefore();
    player->lives = lives;
    openHome();
    EXPECT_DOUBLE_EQ(alphaOf("timer_group"), lives == -1 ? 0 : 1);
    EXPECT_DOUBLE_EQ(alphaOf("unlimited_text"), lives == -1 ? 1 : 0);
    ASSERT_TRUE(tapOn("btn_lives"));
    harness().advance(300);
    if (lives == -1) {
      EXPECT_EQ(opened["UnlimitedLivesPopup"].size(), 1u);
      EXPECT_TRUE(opened["LivesPopupGetLives"].empty());
      continue;
    }
    ASSERT_EQ(opened["LivesPopupGetLives"].size(), 1u);
    // Changed behind the open popup, so the new number can appear just if closing the popup
    // redraws the counter.
    player->lives = 3;  // a gift came in
    popups->closeCurrentPopup();
    harness().advance(300);
    EXPECT_EQ(textOf(home()->filler(), "nbLives"), "3");
  }
}

// ---- banner, first play, exit, labels --------------------------------------

TEST_F(HomeTest, TheSocialBannerShowsForAnUnlinkedPlayerAfterTheFirstRun) {
  struct Case {
    const char* what;
    bool firstRun;
    bool linked;
    bool shows;
  };
  for (const Case& c : {Case{"first run", true, false, false}, Case{"second run, not linked", false, false, true},
                        Case{"linked", false, true, false}}) {
    SCOPED_TRACE(c.what);
    startHome();
    if (!c.firstRun) markPlayedBefore();
    player->setFacebookConnected(c.linked);
    // Gives the list a first row, whose place is measured below.
    giveMatches({myTurn(*this, "y1")});
    openHome();
    const FbBanner& banner = home()->banner();
    EXPECT_DOUBLE_EQ(alphaOf("facebook_group"), c.shows ? 1 : 0);
    EXPECT_DOUBLE_EQ(listY(), c.shows ? banner.loweredY() : banner.listY());
    // y grows downwards, so the lowered list has the larger value and leaves room for the banner
    // above it.
    EXPECT_GT(banner.loweredY(), banner.listY());
    // Up or down, the rows lie in the list's window.
    home()->list()->tableView()->reloadData();
    harness().advance(20);
    auto* view = dynamic_cast<engine::ScrollView*>(home()->filler()->getGroup(Home::kList));
    ASSERT_NE(view, nullptr);
    // Taken from the view's own position and size, because the bounds of its content can reach
    // beyond the visible part.
    const engine::Bounds window{view->x, view->y, view->x + view->viewWidth(), view->y + view->viewHeight()};
    ASSERT_NE(home()->list()->itemFiller(1), nullptr);
    expectInside(home()->list()->itemFiller(1)->getElement("row_bg")->contentBounds(), window, "the first row");
  }
  // Linking from the banner slides the list back up and later rebuilds keep it away.
  outside.facebookConnect = [this] {
    return Executor([this](Deferred d, const Values&) {
      player->setFacebookConnected(true);
      d.success();
    });
  };
  harness().advance(600);
  ASSERT_TRUE(tapOn("facebook_banner"));
  harness().advance(100);
  const FbBanner& banner = home()->banner();
  EXPECT_GT(listY(), banner.listY() - 10) << "on its way";
  harness().advance(200);
  EXPECT_DOUBLE_EQ(listY(), banner.listY());
  EXPECT_TRUE(banner.closed);
  home()->refresh();
  EXPECT_DOUBLE_EQ(alphaOf("facebook_group"), 0);
  EXPECT_DOUBLE_EQ(listY(), banner.listY());
}

TEST_F(HomeTest, TheFirstPlayAnswerIsKeptForTheRun) {
  startHome();
  const fs::path marker = documents() / FirstPlay::kMarkerFile;
  // Each FirstPlay object stands for one run of the game; all three share the one marker file.
  FirstPlay run1(harness().app().files(), *services_.log);
  EXPECT_TRUE(run1.isFirstPlay());
  // Asking the question is what writes the marker, so the answer stays true for this object while
  // the file already says otherwise.
  EXPECT_EQ(engine::readFile(marker), "#yolo");
  fs::remove(marker);  // a player reset in the middle of the run
  EXPECT_TRUE(run1.isFirstPlay());
  EXPECT_FALSE(fs::exists(marker)) << "the answer is not asked of the file again";
  FirstPlay run2(harness().app().files(), *services_.log);
  EXPECT_TRUE(run2.isFirstPlay()) << "the reset took effect at the next run";
  // run2 found no marker, answered yes and wrote it again; run3 finds it and answers no.
  FirstPlay run3(harness().app().files(), *services_.log);
  EXPECT_FALSE(run3.isFirstPlay());
}

TEST_F(HomeTest, TheBackKeyAsksBeforeLeavingOnAndroidOnly) {
  struct Case {
    bool android;
    // The button to press in the question, or null where no question is expected.
    const char* tap;
    bool exits;
  };
  // The left button confirms and the right one stays in the game. Off Android the key does nothing
  // at all.
  for (const Case& c : {Case{true, "left_btn", true}, Case{true, "right_btn", false}, Case{false, nullptr, false}}) {
    SCOPED_TRACE(::testing::Message() << c.android << (c.tap ? c.tap : ""));
    startHome();
    markPlayedBefore();
    // Set before home opens, so the whole show already runs with the platform of this case.
    config()["android"] = c.android;
    openHome();
    services_.keysManager->onBackKey();
    harness().advance(400);
    EXPECT_EQ(popups->currentPopup() != nullptr, c.android);
    if (c.tap) {
      ASSERT_TRUE(tapOn(c.tap));
      harness().advance(400);
    }
    EXPECT_EQ(native().exitRequested(), c.exits);
    EXPECT_EQ(scenes().currentScene(), "home");
  }
  // A caller may take the "yes" itself.
  int yes = 0;
  // The last case left this false, so it is turned on again before asking directly.
  config()["android"] = true;
  // Called without the back key and with a callback of its own, which has to run exactly once when
  // the question is confirmed.
  exitGame(config(), popups, &native(), [&yes] { ++yes; });
  harness().advance(400);
  ASSERT_TRUE(tapOn("left_btn"));
  harness().advance(400);
  EXPECT_EQ(yes, 1);
}

TEST_F(HomeTest, BuildLabelsAreDrawnOnceWhateverTheRefreshes) {
  startHome();
  markPlayedBefore();
  // The dev server gives the label Preprod, and the debug flag below gives Debug.
  config()["parseServer"] = "dev";
  config()["debug"] = true;
  openHome();
  // Each refresh rebuilds the screen, so labels drawn by the rebuild itself would pile up to eight
  // here instead of two.
  for (int i = 0; i < 3; ++i) home()->refresh();
  std::vector<std::string> labels;
  // Looks at the direct children of the stage, outside the layout that a refresh replaces. The
  // exact list also fixes the order of the two labels.
  for (const auto& child : harness().stage().children())
    if (child->name == "build_label") labels.push_back(dynamic_cast<engine::Text&>(*child).text());
  EXPECT_EQ(labels, (std::vector<std::string>{"Preprod", "Debug"}));
}

}  // namespace
}  // namespace vantrel::testing
