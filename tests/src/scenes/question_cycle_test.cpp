/*
 * Plays quiz questions against a clock moved by hand and checks what the screen is told, what the
 * round records and what happens to the coins. makeGame() builds a round and a QuestionCycle that
 * reports to a RecordingView; begin() sets up the first question, advanceTo() lets timers fire,
 * and taps or jokers are then tried at exact moments. Clock and view outlive a single cycle, so
 * cases run in a loop reset what they rely on, and those using absolute times put the clock back
 * to 0. Two tests at the end, on streaks and on the joker labels, check plain calculations without
 * running a cycle.
 */
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "../model/model_fixture.hpp"
#include "model/question.hpp"
#include "scenes/quiz/question_cycle.hpp"
#include "scenes/quiz/quiz_rules.hpp"

namespace vantrel::testing {
namespace {

// What the screen is told, with the clock's time of each call.
struct RecordingView : QuizView {
  // Needed by note() and so to be set before the cycle begins. Assigning a fresh RecordingView
  // clears it; makeGame() sets it again.
  const engine::Loop* loop = nullptr;
  std::vector<std::pair<double, std::string>> events;
  std::vector<std::string> tenthsTexts;
  std::vector<std::string> sounds;
  std::vector<QuestionClose> closes;
  std::vector<int> removed;
  // Overwritten at set-up, at a missed double chance and at the close. To see the rows as a close
  // left them, read them before the next question is set up, 1900 ms later.
  std::vector<AnswerRow> lastRows;

  void note(const std::string& what) { events.emplace_back(loop->now(), what); }
  // The counter goes down only on matching events, so nth = 2 gives the time of the second one. An
  // event that has not happened gives -1, which no real time can equal.
  double timeOf(const std::string& what, int nth = 1) const {
    for (const auto& [t, e] : events)
      if (e == what && --nth == 0) return t;
    return -1;
  }
  void questionSetUp(const std::vector<AnswerRow>& rows) override {
    note("setUp");
    lastRows = rows;
  }
  void questionStarted() override { note("start"); }
  void tenths(const std::string& text) override { tenthsTexts.push_back(text); }
  void rowsRemoved(const std::vector<int>& rows) override { removed = rows; }
  void rewindStarted() override { note("rewind"); }
  void rewindEnded() override { note("rewound"); }
  void doubleChanceMissed(int, const std::vector<AnswerRow>& rows) override {
    note("missed");
    lastRows = rows;
  }
  void sound(const std::string& name) override { sounds.push_back(name); }
  void questionClosed(const QuestionClose& close, const std::vector<AnswerRow>& rows) override {
    note("close");
    closes.push_back(close);
    lastRows = rows;
  }
  void outro() override { note("outro"); }
  void roundFinished() override { note("finished"); }
};

// The cycle reaches coins and prices through callbacks to the fixture, so a test changes a field
// and sees purchases in it directly. Rows are counted from 1 as in the cycle, with 0 for no row.
class QuestionCycleTest : public ModelFixture {
 protected:
  // A round of five title questions; the opponent picked `theirPicks` (one per question played).
  void makeGame(const std::vector<std::string>& theirPicks = {}) {
    Value opponent = Value::array();
    // A pick is right if its text starts with "Right". The list may be shorter than five, which
    // means the opponent has not reached the later questions.
    for (const std::string& pick : theirPicks)
      opponent.push_back({{"score", 50}, {"time", 5}, {"isGood", pick.rfind("Right", 0) == 0}, {"answer", pick}});
    Value record = roundRecord("r1", Value::array(), opponent);
    Value qs = Value::array(), bad = Value::array();
    // Every answer's text is unique and names its question, so tests can find rows by text however
    // they are shuffled: "Right 1" against "Wrong 1a", "Wrong 1b" and "Wrong 1c".
    for (int i = 1; i <= 5; ++i) {
      const std::string n = std::to_string(i);
      qs.push_back({{"objectId", "q" + n},
                    {"type", "title"},
                    {"music", {{"title", "Right " + n}, {"artist", "A" + n}, {"url", "http://audio.test/" + n}}}});
      bad.push_back(Value::array({"Wrong " + n + "a", "Wrong " + n + "b", "Wrong " + n + "c"}));
    }
    record["questions"] = qs;
    record["badAnswers"] = bad;
    game = match(1, 1, 0, 0);
    ASSERT_TRUE(game);
    // The match's first round is exchanged for one built from the record above. The check after it
    // makes sure that all five questions were accepted before the cycle starts.
    game->rounds[0] = std::make_shared<Round>(record, 1, 2, false, &context);
    ASSERT_EQ(game->rounds[0]->questions.size(), 5u);
    view.loop = &loop_;
    // The random source is the shared service, so a test that seeds it before begin() decides the
    // order of the rows.
    cycle = std::make_unique<QuestionCycle>(QuestionCycle::Context{.loop = loop_,
                                                                   .game = game,
                                                                   .player = player,
                                                                   .coins = [this] { return coins; },
                                                                   .addCoins = [this](long long n) { coins += n; },
                                                                   .price = [this](Joker j) { return prices[j]; },
                                                                   .random = services_.random,
                                                                   .view = view});
  }

  void start() {
    makeGame();
    cycle->begin();
  }

  // One frame per millisecond, so that timers fire on their exact due time.
  void advanceTo(double ms) {
    // The time is absolute, and a moment already reached runs no frame. The clock moves before the
    // frame, so timers due at exactly this time have fired on return: advanceTo(400) includes the
    // start of the first question.
    while (clock_.nowMs() < ms) {
      clock_.set(clock_.nowMs() + 1);
      loop_.runFrame();
    }
  }

  Round& round() { return *game->rounds[0]; }
  // Gives the row from 1 on, or 0 if no row has this text.
  int rowOf(const std::string& text) const {
    const auto& rows = cycle->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].answer == text) return static_cast<int>(i) + 1;
    return 0;
  }
  int rightRow() const { return rowOf(cycle->question()->good); }
  // The first wrong row still standing; rows a bomb removed are passed over. 0 if there is none.
  int wrongRow() const {
    for (int i = 1; i <= 4; ++i)
      if (i != rightRow() && !cycle->rows()[i - 1].removed) return i;
    return 0;
  }
  // Adds up the player's own records of all five questions, so a question recorded by mistake next
  // to the right one would show.
  int answeredCount() {
    int n = 0;
    for (int q = 1; q <= 5; ++q) n += round().record(1, q)->answered;
    return n;
  }

  std::shared_ptr<Game> game;
  FakePlayer player;
  long long coins = 100;
  // One price for all jokers keeps the sums simple: 100 coins pay for five.
  std::map<Joker, long long> prices{{Joker::bomb, 20}, {Joker::timer, 20}, {Joker::cheat, 20}};
  RecordingView view;
  // Declared last and therefore destroyed first, while the view, the player and the coins it
  // refers to still exist.
  std::unique_ptr<QuestionCycle> cycle;
};

// One question lasts 400 ms of set-up and 10000 ms of play. The outro follows 1500 ms after the
// close and the next set-up 1900 ms after it, so the second start is at 10400 + 1900 + 400 =
// 12700.
TEST_F(QuestionCycleTest, TimeLineOfAQuestionLeftToTimeOut) {
  start();
  EXPECT_EQ(view.timeOf("setUp"), 0);
  advanceTo(399);
  EXPECT_FALSE(cycle->tapsLive());
  EXPECT_FALSE(cycle->tap(1)) << "taps before the start find no handler";
  EXPECT_TRUE(view.tenthsTexts.empty()) << "the countdown is blank until its first tick";
  advanceTo(12800);

  EXPECT_EQ(view.timeOf("start"), 400);
  EXPECT_EQ(view.timeOf("close"), 10400);
  EXPECT_EQ(view.timeOf("outro"), 10400 + 1500);
  EXPECT_EQ(view.timeOf("setUp", 2), 10400 + 1900);
  EXPECT_EQ(view.timeOf("start", 2), 10400 + 2300);
  ASSERT_EQ(view.closes.size(), 1u);
  EXPECT_DOUBLE_EQ(view.closes[0].seconds, 10.0);
  // Row 0 means that the question was closed without a tap.
  EXPECT_EQ(view.closes[0].row, 0);
  EXPECT_EQ(round().currentQuestion, 2);
  EXPECT_TRUE(player.justPlayed);
  EXPECT_GE(player.saves, 2) << "saved at the close and at the outro";
}

TEST_F(QuestionCycleTest, TenthsCountDownFromNineNineAndNeverBelowZero) {
  start();
  advanceTo(500);
  ASSERT_EQ(view.tenthsTexts.size(), 1u);
  EXPECT_EQ(view.tenthsTexts[0], "9.9");
  advanceTo(10399);
  EXPECT_EQ(view.tenthsTexts.back(), "0.1") << "the time-out comes with the last tick and wins";
  // The ticks come every 100 ms after the start at 400, the first at 500 with "9.9". Index 9 is
  // the tenth, at 1400.
  EXPECT_EQ(view.tenthsTexts[9], "9.0") << "whole numbers keep their decimal";
  advanceTo(10400);
  for (const std::string& t : view.tenthsTexts) EXPECT_NE(t[0], '-');
  const std::size_t shown = view.tenthsTexts.size();
  advanceTo(11000);
  EXPECT_EQ(view.tenthsTexts.size(), shown) << "the close stops the countdown";

  // The argument counts tenths of a second gone by: 57 leaves 100 - 57 = 43 tenths, shown as
  // "4.3". Beyond 100 the text stays at "0.0".
  struct Case {
    int deltaTimer;
    const char* text;
  } cases[] = {{0, "10.0"}, {1, "9.9"}, {10, "9.0"}, {57, "4.3"}, {100, "0.0"}, {104, "0.0"}};
  for (const Case& c : cases) EXPECT_EQ(quiz::tenthsText(c.deltaTimer), c.text) << c.deltaTimer;
}

TEST_F(QuestionCycleTest, RowsHoldTheFourAnswersInRandomOrder) {
  std::set<int> positionsOfRight;
  // Seeds are fixed, so the run is the same each time, and 24 of them are enough to bring the
  // right answer to all four rows.
  for (int seed = 0; seed < 24; ++seed) {
    services_.random.seed(seed);
    makeGame();
    cycle->begin();
    std::vector<std::string> texts;
    for (const AnswerRow& r : view.lastRows) texts.push_back(r.answer);
    // Sorted because just the set of answers is fixed here; the order is what the seeds vary.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Right 1", "Wrong 1a", "Wrong 1b", "Wrong 1c"}));
    positionsOfRight.insert(rightRow());
    cycle->stop();
  }
  EXPECT_EQ(positionsOfRight.size(), 4u) << "the right answer reaches every position";
}

// Points through a tap at a time after the start (400 ms after the set-up).
TEST_F(QuestionCycleTest, PointsFollowTheAnswerTime) {
  // Ten points go with each second: 3.46 s leaves 65.4, recorded as 65, and 9.96 s leaves 0.4,
  // recorded as 0. That last answer is still a right one, so isGood must not be derived from the
  // score.
  struct Case {
    double msAfterStart;
    bool right;
    long long points;
    bool isGood;
  } cases[] = {
      {3460, true, 65, true},
      {500, true, 95, true},
      {9960, true, 0, true},
      {2000, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msAfterStart);
    start();
    // The clock runs on from case to case, so times are counted from this question's set-up.
    const double setUp = clock_.nowMs();
    advanceTo(setUp + 400 + c.msAfterStart);
    ASSERT_TRUE(cycle->tap(c.right ? rightRow() : wrongRow()));
    const AnswerRecord* record = round().record(1, 1);
    EXPECT_EQ(record->score, c.points);
    EXPECT_EQ(record->isGood, c.isGood);
    EXPECT_TRUE(record->answered);
    EXPECT_NEAR(record->time, c.msAfterStart / 1000.0, 1e-9);
    EXPECT_EQ(round().totalScores[0].score, c.points);
    EXPECT_EQ(view.closes.back().recorded, c.right ? Status::SUCCESS : Status::FAIL);
    cycle.reset();
  }
}

// However the close races, a question is recorded once.
TEST_F(QuestionCycleTest, OneCloseAQuestion) {
  // Each race is a function run after start() and checks its own taps; what must hold after any of
  // them stands once in the loop below.
  struct Case {
    const char* what;
    std::function<void()> race;
    int closes;
  } cases[] = {
      {"a second tap",
       [this] {
         advanceTo(clock_.nowMs() + 1000);
         EXPECT_TRUE(cycle->tap(wrongRow()));
         EXPECT_FALSE(cycle->tap(rightRow()));
         advanceTo(clock_.nowMs() + 1000);
       },
       1},
      {"a tap after the time-out",
       [this] {
         advanceTo(10400);
         EXPECT_FALSE(cycle->tap(rightRow()));
       },
       1},
      {"a time-out after a tap",
       [this] {
         // The tap comes 400 ms before the time-out is due. Running to 11800 passes that moment
         // but stays short of the next set-up at 11900, so a second close could only come from the
         // old timer.
         advanceTo(10000);
         EXPECT_TRUE(cycle->tap(rightRow()));
         advanceTo(11800);
       },
       1},
      {"a tap during a rewind",
       [this] {
         advanceTo(1000);
         ASSERT_TRUE(cycle->buyJoker(Joker::timer));
         // The rewind starts at 1000 and lasts 500 ms: 1300 lies inside it and the tap is refused,
         // while at 1501 taps count again.
         advanceTo(1300);
         EXPECT_FALSE(cycle->tap(rightRow()));
         EXPECT_TRUE(cycle->rewinding());
         advanceTo(1501);
         EXPECT_TRUE(cycle->tap(rightRow()));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The races use absolute times, so each needs to begin at 0.
    clock_.set(0);
    start();
    c.race();
    EXPECT_EQ(static_cast<int>(view.closes.size()), c.closes);
    EXPECT_EQ(answeredCount(), 1);
    EXPECT_EQ(round().currentQuestion, 2);
    view = RecordingView{};
    view.loop = &loop_;
    cycle.reset();
  }
}

TEST_F(QuestionCycleTest, MarkingSoundsAndTheOpponentsPick) {
  struct Case {
    const char* what;
    int tap;  // 1 right, 2 wrong, 0 none (time-out)
    std::vector<std::string> sounds;
    int fails;
  } cases[] = {
      {"right tap", 1, {"correctAnswer"}, 0},
      {"wrong tap", 2, {"wrongAnswer"}, 1},
      {"time-out", 0, {"wrongAnswer", "wrongAnswer", "wrongAnswer"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeGame({"Wrong 1b"});
    view.sounds.clear();
    cycle->begin();
    advanceTo(clock_.nowMs() + 1000);
    if (c.tap == 1) cycle->tap(rightRow());
    // A wrong answer other than the opponent's "Wrong 1b", so that the player's mark and the
    // opponent's marker fall on different rows.
    if (c.tap == 2) cycle->tap(rowOf("Wrong 1c"));
    // A time-out case ends 11400 ms after the set-up: past the close at 10400 and before the next
    // set-up at 12300, so lastRows still shows the close.
    advanceTo(clock_.nowMs() + (c.tap ? 0 : 10400));
    ASSERT_FALSE(view.closes.empty());
    EXPECT_EQ(view.sounds, c.sounds);
    int fails = 0;
    for (const AnswerRow& r : view.lastRows) {
      // A wrong tap marks the tapped row alone, while a time-out marks all three wrong rows, with
      // one sound for each.
      fails += r.state == Status::FAIL;
      EXPECT_EQ(r.opponentPick, r.answer == "Wrong 1b") << r.answer;
      if (r.answer == "Right 1") {
        EXPECT_EQ(r.state, Status::SUCCESS) << "the right answer is always revealed";
      }
    }
    EXPECT_EQ(fails, c.fails);
    if (!c.tap) {
      EXPECT_EQ(round().record(1, 1)->answer, std::optional<std::string>(""));
      EXPECT_FALSE(round().record(1, 1)->isGood);
    }
    cycle.reset();
    view = RecordingView{};
  }
}

// The opponent has one answer on record. The marker must appear in the first question and nowhere
// in the second, where there is no record to read.
TEST_F(QuestionCycleTest, NoOpponentMarkerWhereTheOpponentHasNotPlayed) {
  makeGame({"Wrong 1a"});
  cycle->begin();
  for (int q = 1; q <= 2; ++q) {
    advanceTo(clock_.nowMs() + 1000);
    ASSERT_TRUE(cycle->tap(rightRow()));
    for (const AnswerRow& r : view.lastRows) EXPECT_EQ(r.opponentPick, q == 1 && r.answer == "Wrong 1a");
    advanceTo(clock_.nowMs() + 1900);
  }
}

TEST_F(QuestionCycleTest, JokerPricesAgainstCoinsAndOnePerQuestion) {
  // The first purchase is always tried with the bomb; "second" is the joker tried right after it,
  // and "left" is the balance once all tries are over. The 200 ms case falls before the start at
  // 400.
  struct Case {
    const char* what;
    long long coins;
    double at;  // ms after the set-up
    Joker second;
    bool bought;
    long long left;
  } cases[] = {
      {"coins equal to the price", 20, 1000, Joker::cheat, true, 0},
      {"one coin short", 19, 1000, Joker::cheat, false, 19},
      {"before the start", 100, 200, Joker::cheat, false, 100},
      {"a second joker in the question", 100, 1000, Joker::timer, true, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    coins = c.coins;
    start();
    const double setUp = clock_.nowMs();
    advanceTo(setUp + c.at);
    // The lock shown to the player and the result of buying must agree, so both are compared with
    // the same expectation.
    EXPECT_EQ(cycle->jokerLocked(Joker::bomb), !c.bought);
    EXPECT_EQ(cycle->buyJoker(Joker::bomb), c.bought);
    EXPECT_FALSE(cycle->buyJoker(c.second));
    EXPECT_FALSE(cycle->buyJoker(Joker::bomb));
    EXPECT_EQ(coins, c.left);
    EXPECT_EQ(round().jokers.bomb, c.bought ? 1 : 0);
    EXPECT_EQ(round().jokers.cheat + round().jokers.timer, 0);
    // All jokers are locked by now, whatever the case: one was bought, 19 coins do not reach any
    // price of 20, or the question has not started.
    for (Joker j : kJokers) EXPECT_TRUE(cycle->jokerLocked(j));
    cycle.reset();
  }
}

TEST_F(QuestionCycleTest, JokersFreeAgainAtEachStartAndLockedAfterTheClose) {
  start();
  advanceTo(1000);
  ASSERT_TRUE(cycle->tap(rightRow()));
  EXPECT_FALSE(cycle->buyJoker(Joker::bomb)) << "after the close";
  // The tap at 1000 closes the question, the next one is set up at 2900 and starts at 3300. This
  // moment, 3100, lies between the two.
  advanceTo(1000 + 1900 + 200);
  EXPECT_TRUE(cycle->jokerLocked(Joker::bomb)) << "set up, not started";
  advanceTo(1000 + 1900 + 400);
  for (Joker j : kJokers) EXPECT_FALSE(cycle->jokerLocked(j));
  EXPECT_TRUE(cycle->buyJoker(Joker::bomb));
  EXPECT_EQ(coins, 80);
}

TEST_F(QuestionCycleTest, JokerCountsOfTheRound) {
  start();
  const Joker bought[] = {Joker::bomb, Joker::timer, Joker::bomb};
  for (int q = 1; q <= 5; ++q) {
    // 100 ms after the start. For the timer joker the rewind then ends at 1000 ms, and the tap at
    // 1100 comes after it.
    advanceTo(clock_.nowMs() + 500);
    if (q <= 3) {
      ASSERT_TRUE(cycle->buyJoker(bought[q - 1]));
    }
    advanceTo(clock_.nowMs() + 600);
    ASSERT_TRUE(cycle->tap(rightRow()));
    advanceTo(clock_.nowMs() + 1900);
  }
  EXPECT_EQ(round().jokers.toValue(), (Value{{"bomb", 2}, {"cheat", 0}, {"timer", 1}}));
  // Three jokers at 20 coins each: 100 - 60 = 40.
  EXPECT_EQ(coins, 40);
  EXPECT_EQ(view.events.back().second, "finished");
}

TEST_F(QuestionCycleTest, BombRemovesTwoDistinctWrongAnswersThatTakeNoTap) {
  for (int seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    // Seeded before start(), because the same source serves the shuffling and the bomb. The coins
    // are filled up for each seed, as thirty bombs would cost 600.
    services_.random.seed(seed);
    clock_.set(0);
    coins = 100;
    start();
    advanceTo(1000);
    ASSERT_TRUE(cycle->buyJoker(Joker::bomb));
    ASSERT_EQ(view.removed.size(), 2u);
    EXPECT_NE(view.removed[0], view.removed[1]);
    for (int row : view.removed) {
      // Removed rows are counted from 1, the vector from 0.
      EXPECT_NE(cycle->rows()[row - 1].answer, "Right 1");
      EXPECT_FALSE(cycle->tap(row));
    }
    // The choice of rows is what the seeds vary; how removed rows end at a time-out does not
    // depend on it, so one seed is enough.
    if (seed == 0) {
      advanceTo(10400);
      ASSERT_EQ(view.closes.size(), 1u);
      for (int row : view.removed) {
        EXPECT_EQ(view.lastRows[row - 1].state, Status::FAIL) << "a time-out marks removed rows too";
        EXPECT_TRUE(view.lastRows[row - 1].removed) << "and they stay hidden";
      }
    }
    cycle.reset();
    view = RecordingView{};
  }
}

TEST_F(QuestionCycleTest, ExtraTimeRestartsTheWindowAndTheRecordedTime) {
  start();
  // 9.9 s into the question, just 100 ms before the time-out would close it.
  advanceTo(400 + 9900);
  ASSERT_TRUE(cycle->buyJoker(Joker::timer));
  EXPECT_EQ(view.timeOf("rewind"), 10300);
  advanceTo(10400);
  EXPECT_TRUE(view.closes.empty()) << "the first time-out is cancelled";
  advanceTo(10800);
  EXPECT_EQ(view.timeOf("rewound"), 10800);
  EXPECT_EQ(view.tenthsTexts.back(), "0.1") << "before the rewind";
  advanceTo(10900);
  EXPECT_EQ(view.tenthsTexts.back(), "9.9") << "the countdown starts again";
  // After the rewind ends at 10800 the question stays open for 10400 ms, not 10000, so the close
  // is due at 21200. The countdown reaches "0.0" after 10000 ms and stays there until then.
  advanceTo(10800 + 10399);
  EXPECT_TRUE(view.closes.empty());
  advanceTo(10800 + 10400);
  ASSERT_EQ(view.closes.size(), 1u);
  EXPECT_DOUBLE_EQ(view.closes[0].seconds, 10.4) << "the time counts from the restart";
  EXPECT_EQ(view.tenthsTexts.back(), "0.0");

  clock_.set(0);
  cycle.reset();
  view = RecordingView{};
  start();
  advanceTo(1000);
  ASSERT_TRUE(cycle->buyJoker(Joker::timer));
  // The rewind bought at 1000 ends at 1500. An answer 3.46 s later earns 65 points, as many as
  // without the joker.
  advanceTo(1500 + 3460);
  ASSERT_TRUE(cycle->tap(rightRow()));
  EXPECT_EQ(round().record(1, 1)->score, 65);
}

TEST_F(QuestionCycleTest, DoubleChance) {
  struct Case {
    const char* what;
    bool firstRight;
    long long points;
    double seconds;
  } cases[] = {
      {"a wrong first pick goes by, the second counts from the start", false, 70, 3.0},
      {"a right first pick counts at once", true, 90, 1.0},
  };
  // With the start at 400, the first tap at 1400 is worth 1.0 s and 90 points. The second at 3400
  // counts 3.0 s and 70 points: a missed first pick costs no points itself, but the time goes on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock_.set(0);
    start();
    advanceTo(900);
    ASSERT_TRUE(cycle->buyJoker(Joker::cheat));
    EXPECT_TRUE(cycle->doubleChanceActive());
    advanceTo(1400);
    const int first = c.firstRight ? rightRow() : wrongRow();
    ASSERT_TRUE(cycle->tap(first));
    EXPECT_FALSE(cycle->doubleChanceActive());
    if (!c.firstRight) {
      EXPECT_TRUE(view.closes.empty());
      // A missed first pick leaves the question open: nothing is recorded until the second tap.
      EXPECT_FALSE(round().record(1, 1)->answered);
      EXPECT_EQ(view.lastRows[first - 1].state, Status::FAIL);
      EXPECT_EQ(view.sounds, std::vector<std::string>{"wrongAnswer"});
      EXPECT_FALSE(cycle->tap(first)) << "the missed row is taken away";
      EXPECT_EQ(coins, 80) << "nothing more is paid";
      advanceTo(3400);
      ASSERT_TRUE(cycle->tap(rightRow()));
    }
    ASSERT_EQ(view.closes.size(), 1u);
    EXPECT_DOUBLE_EQ(round().record(1, 1)->time, c.seconds);
    EXPECT_EQ(round().record(1, 1)->score, c.points);
    EXPECT_EQ(round().jokers.cheat, 1);
    cycle.reset();
    view = RecordingView{};
  }
}

TEST_F(QuestionCycleTest, DoubleChanceEndsWithATimeOut) {
  start();
  advanceTo(900);
  ASSERT_TRUE(cycle->buyJoker(Joker::cheat));
  advanceTo(10400);
  EXPECT_FALSE(cycle->doubleChanceActive());
  // The next question starts 2300 ms after the close; 500 ms more puts the tap well inside it.
  advanceTo(10400 + 2300 + 500);
  ASSERT_TRUE(cycle->tap(wrongRow())) << "the next question's first wrong tap is final";
  // The time-out is the first close and this tap the second. Had the double chance lived on, the
  // tap would have been a miss and not a close.
  EXPECT_EQ(view.closes.size(), 2u);
}

TEST_F(QuestionCycleTest, StreakLengthAndWhenItShows) {
  // "length" counts the right answers at the end of the row. "shown" is what the player gets to
  // see: nothing after the very first answer or when the streak is 0, but a streak of 1 does show
  // once an earlier question has been played.
  struct Case {
    const char* what;
    std::vector<int> points;  // -1 wrong, else points of a right answer
    int length;
    std::optional<int> shown;
  } cases[] = {
      {"first answer right", {90}, 1, std::nullopt},
      {"second answer right", {90, 80}, 2, 2},
      {"wrong then right", {-1, 80}, 1, 1},
      {"a wrong answer ends the streak", {90, 80, -1}, 0, std::nullopt},
      {"right at zero points still counts", {90, 0, 50}, 3, 3},
      {"five in a row", {90, 90, 90, 90, 90}, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeGame();
    for (int p : c.points) {
      // The points formula turned round: 90 points need (100 - 90) / 10 = 1 s, and 0 points need
      // 10 s. Questions are finished on the game directly, without a cycle or a clock.
      const double seconds = p < 0 ? 2 : (100 - p) / 10.0;
      game->finishQuestion(seconds, p < 0 ? Status::FAIL : Status::SUCCESS, "x");
    }
    EXPECT_EQ(answersComboLenght(round(), 1), c.length);
    EXPECT_EQ(streakToShow(round(), 1), c.shown);
  }
}

}  // namespace
}  // namespace vantrel::testing

namespace vantrel::testing {
namespace {

// Checks the row of title, coin and price under a joker. Widths go in, left edges come out,
// measured from the middle of a slot 107 wide that starts at -53.5, with gaps of 4 between the
// objects.
TEST(JokerLabelRow, ObjectsSitSideBySideCentredInTheirSlot) {
  struct Case {
    const char* what;
    std::vector<double> widths;
    std::vector<double> xs;
  } cases[] = {
      // 40 + 4 + 12 + 4 + 15 = 75 wide: (107 - 75) / 2 = 16 from the slot's start.
      {"title, coin and price", {40, 12, 15}, {-37.5, 6.5, 22.5}},
      {"a row as wide as the slot starts at its start", {50, 4, 45}, {-53.5, 0.5, 8.5}},
      {"a single object is centred", {20}, {-10}},
      {"a row wider than the slot overflows both sides alike", {70, 12, 33}, {-61.5, 12.5, 28.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Half of the room left over goes before the first object, and it may be negative: 70 + 4 + 12
    // + 4 + 33 = 123 gives (107 - 123) / 2 = -8, so that row starts at -61.5. A single object has
    // no gap: 20 wide, it starts at -10.
    const auto xs =
        quiz::magicallyCenterRandomStuff(c.widths, quiz::kLabelRowWidth, quiz::kLabelRowStart, quiz::kLabelRowGap);
    ASSERT_EQ(xs.size(), c.xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_DOUBLE_EQ(xs[i], c.xs[i]) << i;
  }
}

}  // namespace
}  // namespace vantrel::testing
