/*
 * Drives the hand-over at the end of a round from start() to the scene it leaves for, against a
 * faked backend and a view that only records. A test prepares the fixture's game, counters and
 * settings, registers the backend's answer, builds the hand-over with make(), calls start() and
 * runs the clock for 50 ms. Popups and ads land in one list, view.seen, so comparing it checks the
 * order too. Popups do not close themselves: the test calls the stored view.retry or view.close to
 * move on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../model/model_fixture.hpp"
#include "core/local_storage.hpp"
#include "model/scores_manager.hpp"
#include "online/ads_manager.hpp"
#include "scenes/quiz/round_hand_over.hpp"

namespace vantrel::testing {
namespace {

// What the end of the round showed, in order; each popup keeps its close so the
// test closes it as the player would.
struct RecordingHandOverView : HandOverView {
  std::vector<std::string> seen;
  std::function<void(bool)> retry;
  // Each popup overwrites this, so it belongs to the latest one; before the first popup it is
  // empty, and calling it would throw.
  std::function<void()> close;
  Value card, params;
  std::string currentScene = "game";

  void showLoading(bool shown) override { seen.push_back(shown ? "loading" : "loaded"); }
  void askRetry(std::function<void(bool)> answer) override {
    seen.push_back("retry?");
    retry = std::move(answer);
  }
  void showError(const Value&, std::function<void()> closed) override {
    seen.push_back("error");
    close = std::move(closed);
  }
  void showLevelUp(const Value& data, std::function<void()> closed) override {
    seen.push_back("level_up_popup");
    card = data;
    close = std::move(closed);
  }
  void showRate(const std::string& layout, std::function<void()> closed) override {
    seen.push_back("rate " + layout);
    close = std::move(closed);
  }
  void leave(const std::string& scene, const Value& p) override {
    seen.push_back(scene);
    params = p;
    currentScene = scene;
  }
  bool stillShown() const override { return currentScene == "game"; }
};

// The full-screen ad, asked in the view's order.
struct RecordingRoundEndAds : RoundEndAds {
  explicit RecordingRoundEndAds(RecordingHandOverView& v) : view(v) {}
  void afterRound() override { view.seen.push_back("ad"); }
  RecordingHandOverView& view;
};

class RoundHandOverTest : public ModelFixture {
 protected:
  RoundHandOverTest() : settings(config(), files_) {
    // Round 2: both sides played round 1; here the local side has played all five.
    game = match(1, 2, 5, 3);
    // round() follows currentRound, so this is set before the jokers are written; otherwise they
    // could land in another round.
    game->currentRound = 2;
    round().jokers = {2, 0, 1};
    profile.level = 3;
  }

  std::string url() const { return std::string(kBase) + "/functions/endRound"; }
  // player1 is the local side here. The opponent's 9 differs from the levels used for player1, so
  // reading the wrong side would show in the card's lvl_2.
  void answerLevel(int level1, int level2 = 9) {
    http_.respond("POST", url(), 200,
                  Value{{"result", {{"player1", {{"level", level1}}}, {"player2", {{"level", level2}}}}}}.dump());
  }
  void answerFail() { http_.respond("POST", url(), 400, R"({"code": 141, "error": "try later"})"); }

  // The hand-over writes its results back into the fixture: profile, lastSeenRate and
  // roundsFinished are read after start(). The object is local to a test, so it is gone before the
  // members its context points at.
  std::unique_ptr<RoundHandOver> make(bool alwaysLevelUp = false) {
    return std::make_unique<RoundHandOver>(RoundHandOver::Context{.game = game,
                                                                  .scores = scores,
                                                                  .player = player,
                                                                  .profile = profile,
                                                                  .lastSeenRate = lastSeenRate,
                                                                  .rateSeenOnce = rateSeenOnce,
                                                                  .settings = settings,
                                                                  .alwaysLevelUp = alwaysLevelUp,
                                                                  .finishRound = [this] { ++roundsFinished; },
                                                                  .view = view,
                                                                  .ads = ads});
  }
  Round& round() { return *game->getCurrentRound(); }
  std::vector<Value> uploads() const {
    std::vector<Value> bodies;
    for (const auto& r : http_.requests())
      if (r.url == url()) bodies.push_back(Value::parse(r.body));
    return bodies;
  }

  std::shared_ptr<Game> game;
  ScoresManager scores{app};
  FakePlayer player;
  User profile;
  // A win raises this by one. The rating prompt depends on it: from 3 a win reaches 4 and may
  // prompt, from 2 it does not.
  long long lastSeenRate = 0;
  bool rateSeenOnce = false;
  LocalStorage settings;
  int roundsFinished = 0;
  RecordingHandOverView view;
  RoundEndAds* ads = nullptr;  // none: no ad is asked
};

TEST_F(RoundHandOverTest, ALevelUpShowsTheCardThenTheBoardOnce) {
  answerLevel(4);
  auto handOver = make();
  handOver->start();
  advance(50);
  const std::vector<Value> sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  Value expectedAnswers = Value::array();
  for (int i = 0; i < 5; ++i) {
    expectedAnswers.push_back({{"score", 90}, {"time", 1}, {"isGood", true}, {"answer", "a" + std::to_string(i + 1)}});
  }
  EXPECT_EQ(sent[0]["answers"], expectedAnswers);
  // The round's jokers {2, 0, 1} map by position to bomb, cheat and timer.
  EXPECT_EQ(sent[0]["jokers"], (Value{{"bomb", 2}, {"cheat", 0}, {"timer", 1}}));
  EXPECT_EQ(sent[0]["roundId"], "r2");

  EXPECT_EQ(view.seen, (std::vector<std::string>{"loading", "loaded", "level_up_popup"}));
  EXPECT_EQ(view.card, (Value{{"lvl_1", 3}, {"lvl_2", 4}, {"avatar", kAvatar}, {"objectId", kMyId}}));
  EXPECT_EQ(profile.level, 4);
  EXPECT_EQ(roundsFinished, 1);
  EXPECT_EQ(lastSeenRate, 1) << "more points than the opponent";
  view.close();
  // The recorder still holds the same callback, so it runs twice; a second "stats_end" in the list
  // would mean the scene was left twice.
  view.close();  // a repeated closing report
  EXPECT_EQ(view.seen, (std::vector<std::string>{"loading", "loaded", "level_up_popup", "stats_end"}));
  EXPECT_EQ(view.params, (Value{{"game", "m1"}, {"animate", true}, {"leveledUp", true}}));
  EXPECT_TRUE(scores.scores().empty());
}

TEST_F(RoundHandOverTest, WithoutALevelChangeTheBoardOrTheRatingPrompt) {
  struct Case {
    const char* what;
    long long lastSeenRate;
    bool hasRated, seenOnce;
    Value launches;
    const char* popup;  // nothing: straight to the board
  } cases[] = {
      {"below the rounds", 2, false, false, 3, nullptr},
      {"fourth round won", 3, false, false, 3, "rate rate_later_solo_layout"},
      {"seen once before", 3, false, true, 5, "rate rate_later_double_layout"},
      {"already rated", 3, true, false, 3, nullptr},
      {"too few launches", 3, false, false, 2, nullptr},
      {"launches never counted", 3, false, false, nullptr, nullptr},
  };
  // The local side wins each time, so the cases differ only in the prompt's conditions: from 3,
  // three launches are enough and two are not, and a set hasRated blocks it. rateSeenOnce changes
  // the layout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lastSeenRate = c.lastSeenRate;
    rateSeenOnce = c.seenOnce;
    settings.setKey("hasRated", c.hasRated, false);
    settings.setKey("numberOfAppLaunches", c.launches, false);
    // A new view also puts currentScene back to "game" and empties close; clearing seen alone
    // would keep the scene the previous case left for.
    view = RecordingHandOverView{};
    answerLevel(3);
    auto handOver = make();
    handOver->start();
    advance(50);
    if (c.popup) {
      ASSERT_EQ(view.seen.size(), 3u);
      EXPECT_EQ(view.seen[2], c.popup);
      view.close();
      // The prompt starts the count again, so the next one needs new wins.
      EXPECT_EQ(lastSeenRate, 0);
    }
    EXPECT_EQ(view.seen.back(), "stats_end");
    EXPECT_EQ(view.params["leveledUp"], false);
  }
}

TEST_F(RoundHandOverTest, TheAdComesOnlyAfterATakenRoundWithoutLevelUp) {
  struct Case {
    const char* what;
    int level;  // the backend's new level; 3 is no change
    bool rate;  // the rating prompt's rule holds
    std::vector<std::string> seen;
  } cases[] = {
      {"no level change", 3, false, {"loading", "loaded", "ad", "stats_end"}},
      {"before the rating prompt", 3, true, {"loading", "loaded", "ad", "rate rate_later_solo_layout"}},
      {"level up", 4, false, {"loading", "loaded", "level_up_popup"}},
  };
  RecordingRoundEndAds recorder(view);
  // Set before make(), which passes the pointer on in the context. The recorder is declared before
  // the hand-overs and so outlives them.
  ads = &recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lastSeenRate = c.rate ? 3 : 0;
    settings.setKey("numberOfAppLaunches", 3, false);
    view.seen.clear();
    // The level-up case raises profile.level to 4; the reset keeps the cases independent of the
    // table's order.
    profile.level = 3;
    answerLevel(c.level);
    auto handOver = make();
    handOver->start();
    advance(50);
    EXPECT_EQ(view.seen, c.seen);
  }
  // A round the backend never took shows none.
  view.seen.clear();
  answerFail();
  auto handOver = make();
  handOver->start();
  advance(50);
  // Giving up opens the error popup, which replaces view.close; until then that still holds the
  // callback of the level-up case above, so this call has to come first.
  view.retry(false);
  view.close();
  EXPECT_EQ(std::count(view.seen.begin(), view.seen.end(), "ad"), 0);
}

TEST_F(RoundHandOverTest, NoMorePointsThanTheOpponentLeavesTheRateCountAlone) {
  // Five answers at 95 make 475 against the local side's 5 x 90 = 450, so this round is no win.
  for (auto& r : round().scores[1]) r = {95, 0.5, true, true, std::string("x")};
  answerLevel(3);
  auto handOver = make();
  handOver->start();
  advance(50);
  EXPECT_EQ(lastSeenRate, 0);
}

TEST_F(RoundHandOverTest, FailureRetriesUntilTheBackendTakesIt) {
  answerFail();
  auto handOver = make();
  handOver->start();
  advance(50);
  EXPECT_EQ(view.seen, (std::vector<std::string>{"loading", "loaded", "retry?"}));
  // The new answer replaces the failing one and has to be in place before retry(true), which sends
  // the round again.
  answerLevel(3);
  view.retry(true);
  advance(50);
  EXPECT_EQ(uploads().size(), 2u);
  EXPECT_EQ(view.seen.back(), "stats_end");
}

TEST_F(RoundHandOverTest, GivingUpTakesTheFifthAnswerBackAndGoesHome) {
  answerFail();
  auto handOver = make();
  // Set so that the test can see giving up put the status back to in_progress.
  game->status = "finished";
  handOver->start();
  advance(50);
  view.retry(false);
  EXPECT_EQ(view.seen.back(), "error");
  EXPECT_TRUE(scores.scores().empty()) << "the given-up result is not sent again";
  view.close();
  EXPECT_EQ(view.seen.back(), "home");
  EXPECT_EQ(game->status, "in_progress");
  // record() counts sides and answers from 1, so this is the local side's last answer. Only that
  // one is cleared; the fourth stays answered, which leaves the round one answer short.
  const AnswerRecord* fifth = round().record(1, 5);
  EXPECT_FALSE(fifth->answered);
  EXPECT_EQ(fifth->score, 0);
  EXPECT_EQ(fifth->time, 0);
  EXPECT_TRUE(round().record(1, 4)->answered);
  EXPECT_EQ(uploads().size(), 1u);
}

}  // namespace
}  // namespace vantrel::testing
