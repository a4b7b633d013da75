// The quiz screen through the harness with its real layouts: taps on the answer
// rows and the joker zones, what the rows, the progress row, the scores and the
// coins then show; on every device class and in both languages nothing is clipped,
// overlapping or left as a raw text key; mid-question and after an answer it is
// compared with committed pictures on a phone and a tablet (VANTREL_UPDATE_GOLDEN=1).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell_hooks.hpp"
#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/testing/fake_http.hpp"
#include "engine/testing/golden.hpp"
#include "match_fixture.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/model_context.hpp"
#include "model/question.hpp"
#include "model/scores_manager.hpp"
#include "model/user.hpp"
#include "scenes/quiz/quiz_screen.hpp"
#include "scenes/quiz/round_hand_over.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAvatar = "1;0,0;1,1;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0";

// Replaces the base's save with a counter and makes setJustPlayed do nothing.
struct SavingPlayer : MatchPlayer {
  int saves = 0;
  void save() override { ++saves; }
  void setJustPlayed(bool) override {}
};

// The same data shape serves both the signed-in User and the player entries of the match. startOn
// passes id "me1" in both places, so the two describe one person.
Value user(const std::string& id, const std::string& name, int level) {
  return {{"objectId", id}, {"username", name}, {"displayName", name}, {"picture", kAvatar}, {"level", level}};
}

// The popups the screen opens, in order; each keeps its close for the test.
struct RecordingPopups : PopupHooks {
  // open() fills these three lists together, so index i means the same popup in each. showError
  // adds a name only, so after an error the indexes of opened no longer match those of data and
  // closes.
  std::vector<std::string> opened;
  std::vector<Value> data;
  std::vector<std::function<void(const Values&)>> closes;
  bool backKey() override { return false; }
  void closeCurrentPopup() override {}
  // Never calls onHidden itself: a popup counts as open until the test runs closes[i], which lets
  // a test check what must wait for it.
  void open(const std::string& name, const Value& d, std::function<void(const Values&)> onHidden) override {
    opened.push_back(name);
    data.push_back(d);
    closes.push_back(std::move(onHidden));
  }
  void showError(const Value&, const std::string&, const std::string&) override { opened.push_back("error"); }
  void closeLoadingOverlay() override {}
};

class QuizScreenTest : public MatchFixture {
 protected:
  // The scene factory captures this fixture and its callbacks use game_, player and the recording
  // lists, so the scenes have to stop while those members still exist. In a base destructor they
  // would already be gone, and a virtual call to forgetMatch would no longer reach the override
  // below.
  ~QuizScreenTest() override { stopMatchScenes(); }
  // Drops everything tied to one match. screen_ only borrows a scene from the library, so it is
  // cleared, not deleted; game_ goes before me_, the user it was built with.
  void forgetMatch() override {
    scores_.reset();
    screen_ = nullptr;
    game_.reset();
    me_.reset();
  }

  // Builds a fresh match and shows the quiz screen on it. Tests call it repeatedly in loops, so
  // state that matters to a case is set again here, such as the coins. With withHandOver the end
  // of the round runs through a real RoundHandOver and the popup recorder; without it the screen
  // gets neither.
  void startOn(const Device& device, const std::string& language = "en", long long startCoins = 100,
               bool withHandOver = false) {
    ASSERT_TRUE(fs::exists(kResources.locate("assets/game/answer_none.png"))) << "build the vantrel_art target first";
    startMatchScenes(device, language);
    coins = startCoins;
    me_ = std::make_shared<User>(user("me1", "Me", 7), &model_);
    // A round in progress where this player has not answered yet and the opponent has answered the
    // first question only, wrongly, with "Greensleeves". That text is also among the wrong answers
    // below, so the pick has a row to be marked on.
    Value record = {
        {"objectId", "r1"},
        {"state", "playing"},
        {"playlist", {{"__type", "Pointer"}, {"objectId", "cat1"}}},
        {"answers1", Value::array()},
        {"answers2", Value::array({{{"score", 70}, {"time", 3}, {"isGood", false}, {"answer", "Greensleeves"}}})}};
    Value qs = Value::array(), bad = Value::array();
    // The right text is stored as both title and artist, so rowOf finds it whichever of the two
    // the question asks for. Even indexes ask for the title and odd ones for the artist: question
    // 1 is a title, question 2 an artist. playRound and the streak test repeat these texts in the
    // same order.
    const char* rights[] = {"Ode to Joy", "Frere Jacques", "Jingle Bells", "Canon in D", "Scarborough Fair"};
    for (int i = 0; i < 5; ++i) {
      qs.push_back({{"objectId", "q" + std::to_string(i + 1)},
                    {"type", i % 2 ? "artist" : "title"},
                    {"music", {{"title", rights[i]}, {"artist", rights[i]}, {"url", "http://audio.test/x.mp3"}}}});
      bad.push_back(Value::array({"Greensleeves", "Swan Lake", "Fur Elise"}));
    }
    record["questions"] = qs;
    record["badAnswers"] = bad;
    // "me1" is player1, so the answers given in the tests land in record(1, n), with n counted
    // from 1.
    game_ = Game::fromServer({{"objectId", "m1"},
                              {"status", "in_progress"},
                              {"player1", user("me1", "Me", 7)},
                              {"player2", user("them2", "Them", 4)},
                              {"rounds", Value::array({record})}},
                             me_, &model_);
    ASSERT_TRUE(game_);
    ASSERT_EQ(game_->getCurrentRound()->questions.size(), 5u);
    // The factory stays registered after this function returns, so withHandOver is captured by
    // value. Sounds, previews, coins and overlays end up in fixture members; a stopped preview is
    // logged as the word "stop" among the preview files, which keeps their order visible.
    scenes().setFactory(QuizScreen::kName, [this, withHandOver] {
      return std::make_unique<QuizScreen>(QuizScreen::Context{
          .ui = uiContextOf(services_),
          .scenes = scenes(),
          .files = harness().app().files(),
          .findGame = [this](const std::string& id) { return id == "m1" ? game_ : nullptr; },
          .player = player,
          .coins = [this] { return coins; },
          .addCoins = [this](long long n) { coins += n; },
          .settings = *services_.localStorage,
          .playSound = [this](const std::string& name) { sounds.push_back(name); },
          .playPreview = [this](const std::string& file) { previews.push_back(file); },
          .stopPreview = [this] { previews.push_back("stop"); },
          .popups = withHandOver ? &popups : nullptr,
          .makeHandOver = withHandOver ? HandOverMaker([this](std::shared_ptr<Game> g, HandOverView& view) {
            // Dereferences scores_ and me_ at the moment the hand-over is made, so both must be
            // set before the screen can ask for one.
            return std::make_unique<RoundHandOver>(RoundHandOver::Context{.game = std::move(g),
                                                                          .scores = *scores_,
                                                                          .player = player,
                                                                          .profile = *me_,
                                                                          .lastSeenRate = lastSeenRate,
                                                                          .rateSeenOnce = rateSeenOnce,
                                                                          .settings = *services_.localStorage,
                                                                          .alwaysLevelUp = false,
                                                                          .finishRound = [] {},
                                                                          .view = view});
          })
                                       : HandOverMaker(),
          .sendingScore = [this](bool shown) { overlays.push_back(shown); },
          .canOpen = [this](const std::string& popup) { return popup != missingPopup; }});
    });
    if (withHandOver) {
      // Needed before the scene switch below, because the hand-over maker dereferences scores_.
      // "stats_end" and "home" are the two scenes a finished round can lead to here, and
      // shownCount counts their appearances.
      scores_ = std::make_unique<ScoresManager>(*model_.app);
      probe("stats_end");
      probe("home");
    }
    // The id must be "m1", the only one findGame answers with a game.
    ASSERT_TRUE(scenes().switchScene(QuizScreen::kName, 0, Value{{"game", "m1"}, {"currentAnimation", "hits"}}));
    // Zero point for since() and advanceTo(): the times in the tests are milliseconds after the
    // switch returned.
    shownAt_ = harness().loop().now();
    screen_ = dynamic_cast<QuizScreen*>(library().scene(QuizScreen::kName));
    ASSERT_NE(screen_, nullptr);
    ASSERT_NE(screen_->cycle(), nullptr);
  }

  double since() const { return harness_->loop().now() - shownAt_; }
  // Moves to an absolute time since the screen was shown, not by an amount: at 300,
  // advanceTo(1400) advances 1100 ms. Times within one start must therefore not go backwards.
  void advanceTo(double ms) { harness().advance(ms - since()); }

  // Taps the middle of answer row i on screen.
  void tapRow(int i) {
    engine::Group* row = screen_->answers()->getRow(i);
    ASSERT_NE(row, nullptr);
    // Measured from the live layout, so the same tap works on each device size.
    const engine::Bounds b = row->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  // Tests find a row by its text and so need not know the order the answers were placed in. The
  // result counts from 1 as the grid does, so rows[2] gives 3; 0 means no row has that text.
  int rowOf(const std::string& text) const {
    const auto& rows = screen_->cycle()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].answer == text) return static_cast<int>(i) + 1;
    return 0;
  }
  // A missing element, or one that is not text, is recorded as a failure and gives an empty
  // string, so the test can go on.
  std::string textOf(const std::string& name) {
    auto* t = dynamic_cast<engine::Text*>(screen_->filler()->getElement(name));
    EXPECT_NE(t, nullptr) << name;
    return t ? t->text() : std::string();
  }
  // Gives "?" instead of failing on its own; the caller's comparison then fails and shows it.
  std::string cellText(int q) {
    auto* t = dynamic_cast<engine::Text*>(screen_->progress()->getElement(q, "timer_question"));
    return t ? t->text() : std::string("?");
  }
  // The -1 for a missing element equals neither of the alphas the tests expect, 0 and 1.
  double alphaOf(const std::string& name) {
    engine::DisplayObject* o = screen_->filler()->getElement(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->alpha : -1;
  }

  using HandOverMaker = std::function<std::unique_ptr<RoundHandOver>(std::shared_ptr<Game>, HandOverView&)>;
  std::string uploadUrl() const { return "http://127.0.0.1:1337/parse/functions/endRound"; }
  // The cast is to a reference, so it throws std::bad_cast if the app runs on another HTTP client.
  engine::testing::FakeHttp& http() { return dynamic_cast<engine::testing::FakeHttp&>(harness().app().http()); }
  // Bodies of the requests sent to endRound, parsed, in the order the client lists them. Requests
  // to other addresses are left out.
  std::vector<Value> uploads() {
    std::vector<Value> bodies;
    for (const auto& r : http().requests())
      if (r.url == uploadUrl()) bodies.push_back(Value::parse(r.body));
    return bodies;
  }
  // Five right answers, each tapped 600 ms after its question starts.
  void playRound() {
    const char* rights[] = {"Ode to Joy", "Frere Jacques", "Jingle Bells", "Canon in D", "Scarborough Fair"};
    // The first question starts 400 ms after the screen is shown. Each later one starts 2300 ms
    // after the previous tap: 1900 until it is set up, then 400 more. So the first tap falls at
    // 1000, the second question starts at 3300 and its tap falls at 3900.
    double start = 400;
    for (const char* right : rights) {
      advanceTo(start + 600);
      tapRow(rowOf(right));
      // Checked after each tap, because one missed answer would shift the timing of the questions
      // after it.
      ASSERT_TRUE(screen_->cycle()->closed()) << right;
      start = since() + 2300;
    }
  }
  int shownCount(const std::string& scene) const {
    int n = 0;
    // rfind with position 0 is a starts-with test. The " {" that ends the name keeps a scene whose
    // name merely begins the same way from being counted.
    for (const auto& s : shown) n += s.rfind(scene + " {", 0) == 0;
    return n;
  }

  std::shared_ptr<User> me_;
  std::shared_ptr<Game> game_;
  std::unique_ptr<ScoresManager> scores_;
  RecordingPopups popups;
  std::vector<bool> overlays;
  std::string missingPopup;  // a popup whose class the game lacks
  long long lastSeenRate = 0;
  bool rateSeenOnce = false;
  SavingPlayer player;
  long long coins = 100;
  std::vector<std::string> sounds, previews;
  QuizScreen* screen_ = nullptr;
  // Loop time at which the current screen was shown, in milliseconds.
  double shownAt_ = 0;
};

TEST_F(QuizScreenTest, ATapOnTheRightRowScoresAndShowsIt) {
  startOn(kIphone5);
  advanceTo(100);
  // At 100 ms the first question has not started, as that happens at 400, so this tap on the right
  // row must leave it open.
  tapRow(rowOf("Ode to Joy"));
  advanceTo(300);
  EXPECT_FALSE(screen_->cycle()->closed()) << "taps before the start do nothing";
  EXPECT_TRUE(fs::exists(documents() / QuizScreen::kMarkerFile));
  // 1400 is one second into the question: the cell then shows 9.0 seconds left, and a right answer
  // at this moment is worth 90.
  advanceTo(1400);
  EXPECT_EQ(previews, std::vector<std::string>{"question_q1.mp3"});
  EXPECT_EQ(cellText(1), "9.0");
  EXPECT_EQ(textOf("text_title"), "Name the title");
  tapRow(rowOf("Ode to Joy"));
  ASSERT_TRUE(screen_->cycle()->closed());
  const AnswerRecord* record = game_->getCurrentRound()->record(1, 1);
  ASSERT_TRUE(record->answered);
  EXPECT_TRUE(record->isGood);
  EXPECT_EQ(record->score, 90);
  EXPECT_EQ(cellText(1), "90");
  // The round total counts up to its new value.
  harness().advance(250);
  // Read 250 ms after the answer the total must lie strictly between 0 and 90; 350 ms later it
  // must have arrived.
  const int counting = std::stoi(textOf("score1"));
  EXPECT_GT(counting, 0);
  EXPECT_LT(counting, 90);
  harness().advance(350);
  EXPECT_EQ(textOf("score1"), "90");
  // Exactly one sound, so the tap before the start was silent too.
  EXPECT_EQ(sounds, std::vector<std::string>{"correctAnswer"});
  EXPECT_EQ(previews.back(), "stop");
  // The opponent's earlier pick is marked on its row.
  auto* marker = screen_->answers()->getElement(rowOf("Greensleeves"), "opponent_avatar");
  ASSERT_NE(marker, nullptr);
  harness().advance(20);
  // Each row has its own marker element; on a row the opponent did not pick it stays transparent.
  EXPECT_EQ(screen_->answers()->getElement(rowOf("Swan Lake"), "opponent_avatar")->alpha, 0);
  // The tap was at 1400 and the next question is set up 1900 ms later, at 3300. Checking at 3500
  // falls before it starts at 3700.
  advanceTo(1400 + 1900 + 200);
  EXPECT_EQ(textOf("text_title"), "Name the artist") << "the next question is set up";
  EXPECT_EQ(cellText(1), "90") << "an answered cell keeps its points";
}

TEST_F(QuizScreenTest, JokersThroughTheirZones) {
  // The bomb costs 20 coins, so the two cases sit on either side of the limit: 20 buys it and
  // leaves 0, 19 buys nothing and stays 19.
  struct Case {
    const char* what;
    long long coins;
    bool bought;
  } cases[] = {{"coins equal to the price", 20, true}, {"one coin short", 19, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startOn(kIphone5, "en", c.coins);
    advanceTo(1000);
    // The normal picture and its "_hover" twin are never shown together: the twin stands for a
    // joker that cannot be used now.
    EXPECT_EQ(alphaOf("bomb_bonus"), c.bought ? 1 : 0);
    EXPECT_EQ(alphaOf("bomb_bonus_hover"), c.bought ? 0 : 1);
    ASSERT_TRUE(tapOn("bomb_touchzone"));
    advanceTo(1400);
    EXPECT_EQ(coins, c.bought ? 0 : c.coins);
    EXPECT_EQ(textOf("coins_text"), std::to_string(coins));
    EXPECT_EQ(game_->getCurrentRound()->jokers.bomb, c.bought ? 1 : 0);
    int hidden = 0;
    // A bought bomb takes two of the four rows away; the 0.01 lets a nearly finished fade count as
    // hidden.
    for (int i = 1; i <= 4; ++i) hidden += screen_->answers()->getRow(i)->alpha < 0.01;
    EXPECT_EQ(hidden, c.bought ? 2 : 0);
    EXPECT_EQ(alphaOf("cheat_bonus"), 0) << "all locked after a joker, or too dear";
  }
}

// The pattern of the stars shown: 'F' for a cell drawn like the first, '.' for one drawn otherwise.
std::string starPattern(SpecialGrid& stars) {
  std::string pattern;
  auto* first = dynamic_cast<engine::Image*>(stars.getElement(1, "star"));
  for (int i = 1; i <= stars.getNumberElements(); ++i) {
    auto* star = dynamic_cast<engine::Image*>(stars.getElement(i, "star"));
    // Compares bitmaps, so no asset name is needed here. A cell without a star image gives '.', so
    // the pattern is always as long as the grid.
    pattern += star && first && star->bitmap() == first->bitmap() ? 'F' : '.';
  }
  return pattern;
}

TEST_F(QuizScreenTest, StreakDisplayAfterEachAnswerFromTheSecondOn) {
  startOn(kIphone5);
  const char* rights[] = {"Ode to Joy", "Frere Jacques", "Jingle Bells", "Canon in D"};
  // One entry per question: the first right answer shows nothing, the second brings two full
  // stars, the third adds a third star and a picture, and the wrong one ends the streak with no
  // display.
  struct Step {
    bool right;
    const char* stars;    // "" for no display
    const char* picture;  // the streak picture shown, "" for none
  } steps[] = {{true, "", ""}, {true, "FF...", ""}, {true, "FFF..", "anim_game_3"}, {false, "", ""}};
  double start = 400;
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE("question " + std::to_string(q + 1));
    const Step& step = steps[q];
    advanceTo(start + 600);
    // For a wrong answer the row after the right one is tapped, wrapping at the end: right row 2
    // gives 3, right row 4 gives 1. It is never the right row.
    const int row = step.right ? rowOf(rights[q]) : (rowOf(rights[q]) % 4) + 1;
    tapRow(row);
    ASSERT_TRUE(screen_->cycle()->closed());
    const double closedAt = since();
    const bool shown = step.stars[0] != '\0';
    advanceTo(closedAt + 120);
    EXPECT_EQ(alphaOf("opacity_background"), shown ? 1 : 0);
    ASSERT_EQ(screen_->stars() != nullptr, shown);
    if (shown) {
      // The first cell is full; a pattern with an empty first cell would read the other way round.
      EXPECT_EQ(starPattern(*screen_->stars()), step.stars);
    }
    if (step.picture[0]) {
      advanceTo(closedAt + 1000);
      EXPECT_EQ(alphaOf(step.picture), 1);
      expectLooksAsCommitted("quiz", "quiz_streak_iphone5");
      advanceTo(closedAt + 1760);
      EXPECT_EQ(alphaOf(step.picture), 0) << "it fades after 1450 ms on screen";
      EXPECT_NE(screen_->stars(), nullptr) << "the stars stay until the outro ends";
    }
    // Pictures exist for streaks of 3, 4 and 5; those not expected at this step must be invisible.
    // Where no picture is expected, all three are checked.
    for (int n = 3; n <= 5; ++n) {
      const std::string other = "anim_game_" + std::to_string(n);
      if (other != step.picture) {
        EXPECT_EQ(alphaOf(other), 0) << other;
      }
    }
    // 2050 ms lies between the setup of the next question at 1900 and its start at 2300.
    advanceTo(closedAt + 2050);
    EXPECT_EQ(screen_->stars(), nullptr) << "the next question starts without them";
    EXPECT_EQ(alphaOf("opacity_background"), 0);
    start = closedAt + 1900 + 400;
  }
}

TEST_F(QuizScreenTest, TheClosedCellTheWaitingDoubleChanceAndTheRewindIconBeat) {
  startOn(kIphone5);
  advanceTo(1000);
  ASSERT_TRUE(tapOn("cheat_touchzone"));
  engine::DisplayObject* hover = screen_->filler()->getElement("cheat_bonus_hover");
  // Samples the scale every 20 ms for 600 ms and keeps the peak, so the test does not depend on
  // the pulse's exact phase. Starting at 1 means that no pulse at all fails the first check.
  double largest = 1;
  for (int i = 0; i < 30; ++i) {
    harness().advance(20);
    largest = std::max(largest, hover->xScale);
  }
  EXPECT_GT(largest, 1.05) << "the locked double chance pulses while it waits";
  EXPECT_LE(largest, 1.1 + 1e-9);
  tapRow(rowOf("Ode to Joy"));
  ASSERT_TRUE(screen_->cycle()->closed());
  // Read without advancing the clock: the scale must be reset by the close itself, not by an
  // animation that runs out later.
  EXPECT_EQ(hover->xScale, 1) << "the close ends the pulse";
  engine::Group* cell = screen_->progress()->getRow(1);
  harness().advance(150);
  // The closed cell swells and is back at its normal size 350 ms after the tap.
  EXPECT_GT(cell->xScale, 1.15);
  harness().advance(200);
  EXPECT_NEAR(cell->xScale, 1, 1e-9);
  harness().advance(500);
  // 850 ms after the close the pulse must not have come back.
  EXPECT_EQ(hover->xScale, 1);

  // The next question: the extra time's rewind icon beats while the bar goes back.
  harness().advance(2300 - 850 + 200);
  ASSERT_FALSE(screen_->cycle()->closed());
  ASSERT_TRUE(tapOn("extra_time_touchzone"));
  // The icon belongs to the cell of the current question, hence element 2.
  engine::DisplayObject* icon = screen_->progress()->getElement(2, "rewind");
  double biggest = 1;
  for (int i = 0; i < 24; ++i) {
    harness().advance(20);
    biggest = std::max(biggest, icon->xScale);
  }
  EXPECT_GT(biggest, 1.05);
  EXPECT_LE(biggest, 1.1 + 1e-9);
  harness().advance(200);
  // Once the bar is back the icon must be hidden and its scale reset, so that a later beat starts
  // from 1.
  EXPECT_EQ(icon->alpha, 0);
  EXPECT_EQ(icon->xScale, 1);
}

TEST_F(QuizScreenTest, JokerLabelsAreCentredUnderTheirPictures) {
  for (const Device& device : {kIphone5, kIpad}) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      startOn(device, language);
      SceneFiller& f = *screen_->filler();
      for (const char* joker : {"bomb", "extra_time", "cheat"}) {
        const std::string name = joker;
        const engine::Bounds picture = f.getElement(name + "_bonus")->contentBounds();
        const engine::Bounds title = f.getElement(name + "_title")->contentBounds();
        const engine::Bounds price = f.getElement(name + "_price")->contentBounds();
        const engine::Bounds coin = f.getElement(name + "_coin_logo")->contentBounds();
        // Title, coin and price form one line, and its middle is compared with that of the
        // picture: a title starting at 10 and a price ending at 50 give 30. Both languages are
        // tried because the title's width changes with its text. The two checks below keep the
        // three parts in order without overlap.
        EXPECT_NEAR((title.xMin + price.xMax) / 2, (picture.xMin + picture.xMax) / 2, 1) << name;
        EXPECT_LT(title.xMax, coin.xMin) << name;
        EXPECT_LT(coin.xMax, price.xMin) << name;
      }
    }
  }
}

TEST_F(QuizScreenTest, TheRoundUploadsThenTheLevelUpCardThenTheBoardOnce) {
  startOn(kIphone5, "en", 100, true);
  // startOn creates the user at level 7, above the 4 in the reply below. Set to 3, the reply
  // becomes a rise from 3 to 4. The reply is registered before the round is played because the
  // upload goes out right after the fifth answer.
  me_->level = 3;
  http().respond("POST", uploadUrl(), 200,
                 Value{{"result", {{"player1", {{"level", 4}}}, {"player2", {{"level", 4}}}}}}.dump());
  playRound();
  harness().advance(50);
  const std::vector<Value> sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0]["answers"].size(), 5u);
  for (const Value& answer : sent[0]["answers"]) {
    EXPECT_EQ(answer["isGood"], true);
    // Faster answers score more: 94 at 0.6 s here, against 90 at 1 s in the single-tap test.
    EXPECT_EQ(answer["score"], 94) << "right at 0.6 s";
  }
  EXPECT_EQ(sent[0]["answers"][0]["answer"], "Ode to Joy");
  EXPECT_EQ(sent[0]["jokers"], (Value{{"bomb", 0}, {"cheat", 0}, {"timer", 0}}));
  EXPECT_EQ(sent[0]["roundId"], "r1");
  EXPECT_EQ(overlays, (std::vector<bool>{true, false})) << "\"sending_score\" while it uploads";
  ASSERT_EQ(popups.opened, std::vector<std::string>{"level_up_popup"});
  EXPECT_EQ(popups.data[0]["lvl_2"], 4);
  EXPECT_EQ(shownCount("stats_end"), 0) << "the board waits for the card";
  popups.closes[0]({});
  popups.closes[0]({});  // a card that reports its close twice
  harness().advance(600);
  EXPECT_EQ(shownCount("stats_end"), 1);
  EXPECT_EQ(shown.front(), R"(stats_end {"animate":true,"game":"m1","leveledUp":true})");
}

TEST_F(QuizScreenTest, ALevelUpWithoutItsCardGoesStraightToTheBoard) {
  startOn(kIphone5, "en", 100, true);
  // canOpen compares with this member when it is asked, so setting it after startOn still takes
  // effect.
  missingPopup = "level_up_popup";
  me_->level = 3;
  http().respond("POST", uploadUrl(), 200,
                 Value{{"result", {{"player1", {{"level", 4}}}, {"player2", {{"level", 4}}}}}}.dump());
  playRound();
  harness().advance(600);
  EXPECT_TRUE(popups.opened.empty());
  EXPECT_EQ(shownCount("stats_end"), 1) << "the round never waits for a card that cannot open";
}

TEST_F(QuizScreenTest, AFailedUploadAsksAgainAndGivingUpGoesHome) {
  startOn(kIphone5, "en", 100, true);
  // This one registered reply answers both uploads of the test, so the retry fails like the first
  // attempt.
  http().respond("POST", uploadUrl(), 400, R"({"code": 141, "error": "try later"})");
  playRound();
  harness().advance(50);
  ASSERT_EQ(popups.opened, std::vector<std::string>{"simple"});
  EXPECT_EQ(popups.data[0]["popup_txt"], "error_upload_score");
  // Again: the same result is sent a second time and fails again.
  popups.closes[0]({toInt(Status::SUCCESS)});
  harness().advance(50);
  EXPECT_EQ(uploads().size(), 2u);
  ASSERT_EQ(popups.opened.size(), 2u);
  EXPECT_EQ(popups.opened[1], "simple");
  // Giving up: the fifth answer is taken back and the match waits at home.
  popups.closes[1]({toInt(Status::FAIL)});
  harness().advance(50);
  ASSERT_EQ(popups.opened.size(), 3u);
  EXPECT_EQ(popups.opened[2], "message");
  // The way home opens only after this message is closed.
  popups.closes[2]({});
  harness().advance(600);
  EXPECT_EQ(shownCount("home"), 1);
  EXPECT_EQ(shownCount("stats_end"), 0);
  EXPECT_EQ(game_->status, "in_progress");
  // Only the last answer is undone; the fourth stays, so the round is left with one question to
  // play.
  EXPECT_FALSE(game_->getCurrentRound()->record(1, 5)->answered);
  EXPECT_TRUE(game_->getCurrentRound()->record(1, 4)->answered);
  // Still two: giving up sends nothing further.
  EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(QuizScreenTest, FitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      startOn(device, language);
      // 1.1 s into the first question, when rows, progress cells and jokers are all in place.
      advanceTo(1500);
      SceneFiller& f = *screen_->filler();
      std::vector<std::pair<std::string, engine::Bounds>> parts;
      for (const char* name : {"avatar_1", "avatar_2", "username1", "username2", "score1", "score2", "text_title",
                               "coins_text", "bomb_bonus", "extra_time_bonus", "cheat_bonus", "bomb_title",
                               "extra_time_title", "cheat_title", "bomb_price", "extra_time_price", "cheat_price"}) {
        engine::DisplayObject* o = f.getElement(name);
        ASSERT_NE(o, nullptr) << name;
        parts.emplace_back(name, o->contentBounds());
      }
      for (int i = 1; i <= 4; ++i)
        parts.emplace_back("row " + std::to_string(i), screen_->answers()->getElement(i, "answer_bg")->contentBounds());
      // The first and last cells stand for the whole progress row, as its outer ends are what
      // could leave the screen.
      parts.emplace_back("cell 1", screen_->progress()->getElement(1, "background")->contentBounds());
      parts.emplace_back("cell 5", screen_->progress()->getElement(5, "background")->contentBounds());
      for (const auto& [name, b] : parts) {
        EXPECT_GT(b.width(), 0) << name;
        expectInside(b, screen(), name);
      }
      // Compares each pair once: the 23 parts make 253 pairs.
      for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " and " << parts[j].first;
      // Text keys are written with underscores, like "error_upload_score", so an underscore in a
      // shown title means the key was not translated.
      for (const char* text : {"text_title", "bomb_title", "extra_time_title", "cheat_title"})
        EXPECT_EQ(textOf(text).find('_'), std::string::npos) << textOf(text);
      // The minimum zone size grows with the layout's scale, less half a pixel for rounding: at a
      // scale of 2 a zone must measure at least 87.5 each way.
      const double scale = field(screens().symbols(), "GAME_SCALE").get<double>();
      for (const char* zone : {"bomb_touchzone", "extra_time_touchzone", "cheat_touchzone"}) {
        const engine::Bounds b = f.getElement(zone)->contentBounds();
        EXPECT_GE(b.width(), 44 * scale - 0.5) << zone;
        EXPECT_GE(b.height(), 44 * scale - 0.5) << zone;
      }
    }
  }
}

TEST_F(QuizScreenTest, LooksAsCommittedMidQuestionAndAfterAnAnswer) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    startOn(device);
    // The picture includes the running clock, so the moment is part of what is compared: another
    // time here would no longer match the committed one.
    advanceTo(3400);
    expectLooksAsCommitted("quiz", std::string("quiz_question_") + suffix);
    // A wrong answer that differs from the opponent's "Greensleeves", so the two picks fall on
    // separate rows. The picture is taken 500 ms later, well before the next question is set up.
    tapRow(rowOf("Swan Lake"));
    advanceTo(3900);
    expectLooksAsCommitted("quiz", std::string("quiz_answered_") + suffix);
  }
}

}  // namespace
}  // namespace vantrel::testing
