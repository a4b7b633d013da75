// The round set-up screen through the harness with its real layouts and a fake
// backend: the chain of requests and previews with its 3000 ms minimum, what the
// countdown is handed, each failure route and where it leaves the match, the
// rotating tips; on every device class and in both languages nothing is clipped,
// overlapping or left as a raw text key; on a phone and a tablet it is compared
// with committed pictures (VANTREL_UPDATE_GOLDEN=1).
#include <filesystem>
#include <string>
#include <vector>

#include <algorithm>
#include "engine/display/text.hpp"
#include "engine/io/files.hpp"
#include "engine/testing/fake_http.hpp"
#include "match_fixture.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/playlist.hpp"
#include "model/user.hpp"
#include "scenes/game_loading/game_loading.hpp"
#include "scenes/game_loading/moving_text.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/special_grid.hpp"
#include "ui/widgets/state_image.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAvatar = "1;0,0;1,1;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0";
constexpr const char* kBase = "http://127.0.0.1:1337/parse";

struct SavingPlayer : MatchPlayer {
  int saves = 0;
  void save() override { ++saves; }
  void setJustPlayed(bool) override {}
};

Value user(const std::string& id, const std::string& name, int level) {
  return {{"objectId", id}, {"username", name}, {"displayName", name}, {"picture", kAvatar}, {"level", level}};
}

Value answers(int count, int points) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"score", points}, {"time", 2}, {"isGood", true}, {"answer", "a" + std::to_string(i)}});
  return list;
}

// A backend Round with its questions included.
Value roundRecord(const std::string& id, int questions, const Value& mine, const Value& theirs) {
  Value qs = Value::array(), bad = Value::array();
  for (int i = 1; i <= questions; ++i) {
    const std::string n = std::to_string(i);
    qs.push_back({{"objectId", "q" + n},
                  {"type", "title"},
                  {"music", {{"title", "Song " + n}, {"artist", "Artist " + n}, {"url", "http://audio.test/" + n}}}});
    bad.push_back(Value::array({"w1", "w2", "w3"}));
  }
  return {{"objectId", id},   {"state", "playing"}, {"playlist", {{"__type", "Pointer"}, {"objectId", "cat1"}}},
          {"answers1", mine}, {"answers2", theirs}, {"questions", qs},
          {"badAnswers", bad}};
}

class GameLoadingTest : public MatchFixture {
 protected:
  ~GameLoadingTest() override { stopMatchScenes(); }
  void forgetMatch() override {
    screen_ = nullptr;
    handedOver.reset();
    game_.reset();
    me_.reset();
  }

  struct Setup {
    int round = 1;             // the match's current round
    bool withCategory = true;  // the current round's category is set
    std::vector<std::string> anims = {"violin"};
    std::vector<std::string> tips = {"Tip one", "Tip two", "Tip three"};
  };

  // The match (round `round` in play, its category set or not) and the screen's factory.
  void prepare(const Device& device, const Setup& setup, const std::string& language = "en") {
    ASSERT_TRUE(fs::exists(kResources.locate("assets/game_loading/note_on.png"))) << "build the vantrel_art target";
    startMatchScenes(device, language);
    player.saves = 0;
    sounds.clear();
    errors.clear();
    closeError = nullptr;
    animationBehindError = false;
    bannersHidden = 0;
    probe("countdownLoading");
    probe("home");
    tips = setup.tips;
    category.objectId = "cat1";
    category.title = "Classical themes";
    category.anims = setup.anims;
    me_ = std::make_shared<User>(user("me1", "Me", 7), &model_);
    Value rounds = Value::array();
    for (int r = 1; r <= setup.round; ++r) {
      Value record = {{"objectId", "r" + std::to_string(r)},
                      {"state", "playing"},
                      {"answers1", r < setup.round ? answers(5, 90) : Value::array()},
                      {"answers2", answers(5, 60)}};
      if (setup.withCategory || r < setup.round) record["playlist"] = {{"__type", "Pointer"}, {"objectId", "cat1"}};
      rounds.push_back(record);
    }
    game_ = Game::fromServer({{"objectId", "m1"},
                              {"status", setup.withCategory ? "in_progress" : "choose_playlist"},
                              {"player1", user("me1", "Me", 7)},
                              {"player2", user("them2", "Them", 0)},
                              {"rounds", rounds}},
                             me_, &model_);
    ASSERT_TRUE(game_);
    game_->currentRound = setup.round;
    scenes().setFactory(GameLoading::kName, [this] {
      return std::make_unique<GameLoading>(GameLoading::Context{
          .ui = uiContextOf(services_),
          .scenes = scenes(),
          .findGame = [this](const std::string& id) { return id == "m1" ? game_ : nullptr; },
          .findPlaylist = [this](const std::string& id) { return id == "cat1" ? &category : nullptr; },
          .request =
              [this](const std::string& name, const Value& payload, RoundSetUp::Answer answer) {
                model_.app->serverAPI.request(name, payload, std::move(answer));
              },
          .player = player,
          .playSound = [this](const std::string& name) { sounds.push_back(name); },
          .showError =
              [this](const Value& error, std::function<void()> closed) {
                errors.push_back(error);
                animationBehindError = screen_->animation() != nullptr;
                closeError = std::move(closed);
              },
          .hideNotifications = [this] { ++bannersHidden; },
          .handOverAnimation = [this](std::shared_ptr<Animation> a) { handedOver = std::move(a); },
          .tips = [this]() -> const std::vector<std::string>& { return tips; }});
    });
  }

  void open(const Value& params) {
    ASSERT_TRUE(scenes().switchScene(GameLoading::kName, nullptr, params));
    shownAt_ = harness().loop().now();
    screen_ = dynamic_cast<GameLoading*>(library().scene(GameLoading::kName));
    ASSERT_NE(screen_, nullptr);
  }

  engine::testing::FakeHttp& http() { return dynamic_cast<engine::testing::FakeHttp&>(harness().app().http()); }
  std::string roundUrl(const std::string& id) const { return std::string(kBase) + "/classes/Round/" + id + "*"; }
  std::string chooseUrl() const { return std::string(kBase) + "/functions/choosePlaylist"; }
  void answerRound(const std::string& id, int questions = 5, const Value& mine = Value::array()) {
    http().respond("GET", roundUrl(id), 200, roundRecord(id, questions, mine, answers(5, 60)).dump());
  }
  void answerPreviews() { http().respond("GET", "http://audio.test/*", 200, "ID3 preview"); }
  int requestsTo(const std::string& prefix) const {
    int n = 0;
    for (const auto& r : const_cast<GameLoadingTest*>(this)->http().requests()) n += r.url.rfind(prefix, 0) == 0;
    return n;
  }

  double since() const { return harness_->loop().now() - shownAt_; }
  void advanceTo(double ms) { harness().advance(ms - since()); }
  // Steps until the countdown is shown (or the limit); the time it took.
  double untilCountdown(double limitMs) {
    while (since() < limitMs && countdownShown().empty()) harness().advance(5);
    return since();
  }
  std::string countdownShown() const {
    for (const auto& s : shown)
      if (s.rfind("countdownLoading {", 0) == 0) return s;
    return {};
  }
  bool homeShown() const {
    for (const auto& s : shown)
      if (s.rfind("home {", 0) == 0) return true;
    return false;
  }
  int litNotes() const {
    int lit = 0;
    for (int k = 1; k <= 5; ++k) {
      auto* grid = screen_->notes();
      if (!grid) return -1;
      auto* note = grid->getElementClass(k, "note");
      auto* image = note ? dynamic_cast<StateImage*>(note->widget.get()) : nullptr;
      lit += image && image->getCurrentState() == toInt(Status::SUCCESS);
    }
    return lit;
  }
  std::string tipText() const {
    auto* t = screen_->tips() ? screen_->tips()->currentText() : nullptr;
    return t ? t->text() : std::string();
  }

  std::shared_ptr<User> me_;
  std::shared_ptr<Game> game_;
  Playlist category;
  SavingPlayer player;
  std::vector<std::string> tips, sounds;
  std::vector<Value> errors;
  std::function<void()> closeError;
  bool animationBehindError = false;
  int bannersHidden = 0;
  std::shared_ptr<Animation> handedOver;
  GameLoading* screen_ = nullptr;
  double shownAt_ = 0;
};

TEST_F(GameLoadingTest, HandsOverNoSoonerThanTheMinimumNorBeforeTheLastPreviewSettles) {
  struct Case {
    const char* what;
    bool cached;       // the previews are in the temporary folder already
    double lagMs;      // each download's extra time
    int answeredHere;  // questions the player has answered on this device
    double earliest, latest;
  } cases[] = {
      {"fast backend, previews cached", true, 0, 0, 3000, 3020},
      {"fast backend, previews fetched", false, 0, 0, 3000, 3020},
      {"round answered here already: no download", false, 0, 5, 3000, 3020},
      // Five downloads of 1000 ms each end after the minimum: 800 ms after the last.
      {"slow downloads", false, 1000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare(kIphone5, {});
    if (c.lagMs > 0) {
      config()["debug"] = true;
      config()["serverAPI"]["fakeLag"] = c.lagMs;
    }
    answerRound("r1", 5, answers(c.answeredHere, 80));
    answerPreviews();
    if (c.cached) {
      for (int q = 1; q <= 5; ++q)
        ASSERT_TRUE(
            harness().app().files().write("question_q" + std::to_string(q) + ".mp3", "ID3", engine::Folder::Temporary));
    }
    open({{"game", "m1"}});
    if (c.lagMs == 0) {
      advanceTo(c.earliest - 5);
      EXPECT_TRUE(countdownShown().empty()) << "never before " << c.earliest << " ms";
      EXPECT_EQ(litNotes(), 5);
      const double at = untilCountdown(c.latest + 100);
      EXPECT_LE(at, c.latest);
    } else {
      double fifthLit = 0;
      while (litNotes() < 5 && since() < 20000) harness().advance(5);
      fifthLit = since();
      const double at = untilCountdown(20000);
      EXPECT_GT(fifthLit, 3000);
      EXPECT_GE(at - fifthLit, c.lagMs + RoundSetUp::kSettleMs);
      EXPECT_LE(at - fifthLit, c.lagMs + RoundSetUp::kSettleMs + 120);
    }
    const int fetched = requestsTo("http://audio.test/");
    EXPECT_EQ(fetched, c.cached ? 0 : 5 - c.answeredHere);
    EXPECT_EQ(countdownShown(), R"(countdownLoading {"currentAnimation":"violin","game":"m1"})");
    EXPECT_EQ(bannersHidden, 1);
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(GameLoadingTest, NotesLightOneByOneAsEachPreviewStarts) {
  prepare(kIphone5, {});
  config()["debug"] = true;
  config()["serverAPI"]["fakeLag"] = 500;
  answerRound("r1");
  answerPreviews();
  open({{"game", "m1"}});
  EXPECT_EQ(litNotes(), 0);
  std::vector<int> seen;
  while (since() < 5000 && countdownShown().empty()) {
    harness().advance(5);
    const int lit = litNotes();
    if (seen.empty() || seen.back() != lit) seen.push_back(lit);
    // The note lights when its step begins: one note ahead of the finished downloads.
    EXPECT_LE(requestsTo("http://audio.test/"), std::max(lit, 0));
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(GameLoadingTest, TheCountdownGetsTheRunningAnimationAndTheDrawnName) {
  struct Case {
    const char* what;
    std::vector<std::string> anims;
    bool skeletal;
    const char* launched;  // folder of the animation handed over; "" for none
    const char* handedName;
  } cases[] = {
      {"the category's animation", {"violin"}, true, "violin", "violin"},
      {"no file of the drawn name: the fallback plays", {"no_such_anim"}, true, "hits", "no_such_anim"},
      {"a category without animations draws the fallback", {}, true, "hits", "hits"},
      {"skeletal animations off", {"violin"}, false, "", "violin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup setup;
    setup.anims = c.anims;
    prepare(kIphone5, setup);
    config()["skeletalAnims"] = c.skeletal;
    answerRound("r1");
    answerPreviews();
    open({{"game", "m1"}});
    advanceTo(90);
    EXPECT_EQ(screen_->animation(), nullptr) << "it starts after half the transition";
    advanceTo(150);
    EXPECT_EQ(screen_->animation() != nullptr, std::string(c.launched) != "");
    untilCountdown(3100);
    EXPECT_EQ(countdownShown(),
              std::string(R"(countdownLoading {"currentAnimation":")") + c.handedName + R"(","game":"m1"})");
    EXPECT_EQ(screen_->animation(), nullptr) << "the countdown owns it now";
    ASSERT_EQ(handedOver != nullptr, std::string(c.launched) != "");
    if (handedOver) {
      EXPECT_EQ(handedOver->folder, c.launched);
      EXPECT_TRUE(handedOver->groupAnim.get()) << "still drawn";
    }
  }
}

TEST_F(GameLoadingTest, ANewlyChosenCategoryIsRegisteredFirst) {
  struct Case {
    const char* what;
    int round;
    bool temporary;  // a temporary round stands in until the backend makes it
  } cases[] = {{"first round, side 1: the backend's round is reused", 1, false},
               {"a later round: a temporary round stands in", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup setup;
    setup.round = c.round;
    setup.withCategory = false;
    prepare(kIphone5, setup);
    const std::string made = "made" + std::to_string(c.round);
    http().respond("POST", chooseUrl(), 200,
                   Value{{"result", roundRecord(made, 5, Value::array(), Value::array())}}.dump());
    answerRound(made);
    answerPreviews();
    open({{"game", "m1"}, {"playlistId", "cat1"}});
    EXPECT_EQ(game_->getCurrentRound()->isTemp, c.temporary);
    EXPECT_EQ(game_->getCurrentRound()->playlist, "cat1");
    untilCountdown(3100);
    ASSERT_FALSE(countdownShown().empty());
    std::vector<Value> chosen;
    for (const auto& r : http().requests())
      if (r.url == chooseUrl()) chosen.push_back(Value::parse(r.body));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]["playlistId"], "cat1");
    EXPECT_EQ(chosen[0]["matchId"], "m1");
    EXPECT_EQ(game_->getCurrentRound()->objectId, made);
    EXPECT_EQ(game_->currentRound, c.round);
    EXPECT_EQ(game_->status, "in_progress");
    EXPECT_EQ(player.saves, 1);
    EXPECT_EQ(requestsTo(std::string(kBase) + "/classes/Round/" + made), 1) << "the new round is reloaded";
  }
}

TEST_F(GameLoadingTest, EachFailureShowsItsErrorThenLeadsHome) {
  struct Case {
    const char* what;
    bool choose;           // opened with a category just chosen
    int questions;         // in the reloaded round
    const char* failing;   // "choose", "round", "preview", "hang" or ""
    int code;              // of the error shown
    bool animationBehind;  // the animation still plays behind the popup
    int notes;             // notes lit when it failed
    const char* status;    // of the match afterwards
  } cases[] = {
      {"the choice fails", true, 5, "choose", 141, true, 0, "choose_playlist"},
      {"the reload fails", false, 5, "round", 141, false, 0, "in_progress"},
      {"a preview fails on the network", false, 5, "preview", -4, false, 1, "in_progress"},
      {"a preview never arrives", false, 5, "hang", 0, false, 1, "in_progress"},
      {"a question is missing", false, 3, "", 700, false, 4, "in_progress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup setup;
    setup.withCategory = !c.choose;
    prepare(kIphone5, setup);
    const std::string failing = c.failing;
    if (failing == "choose") http().respond("POST", chooseUrl(), 400, R"({"code": 141, "error": "try later"})");
    if (failing == "round")
      http().respond("GET", roundUrl("r1"), 400, R"({"code": 141, "error": "try later"})");
    else
      answerRound("r1", c.questions);
    if (failing == "preview")
      http().respond("GET", "http://audio.test/*", 500, "");
    else if (failing == "hang")
      http().hang("GET", "http://audio.test/*");
    else
      answerPreviews();
    open(c.choose ? Value{{"game", "m1"}, {"playlistId", "cat1"}} : Value{{"game", "m1"}});
    advanceTo(failing == "hang" ? 36500 : 2000);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(field(errors[0], "code"), c.code);
    EXPECT_EQ(animationBehindError, c.animationBehind);
    EXPECT_EQ(litNotes(), c.notes);
    if (failing == "choose") {
      EXPECT_EQ(requestsTo(std::string(kBase) + "/classes/Round/"), 0) << "nothing runs after";
    }
    advanceTo(since() + 4000);
    EXPECT_FALSE(homeShown()) << "home waits for the popup";
    EXPECT_TRUE(countdownShown().empty());
    closeError();
    harness().advance(20);
    EXPECT_TRUE(homeShown());
    EXPECT_EQ(screen_->animation(), nullptr);
    EXPECT_EQ(game_->status, c.status);
    EXPECT_EQ(game_->getCurrentRound()->playlist, "cat1") << "the round keeps its category";
  }
}

TEST_F(GameLoadingTest, WithoutAKnownCategoryItGoesHomeAtOnce) {
  struct Case {
    const char* what;
    Value params;
  } cases[] = {{"no category for the round", {{"game", "m1"}}},
               {"a category the catalogue lacks", {{"game", "m1"}, {"playlistId", "unknown"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup setup;
    setup.withCategory = false;
    prepare(kIphone5, setup);
    open(c.params);
    advanceTo(150);
    EXPECT_FALSE(homeShown()) << "once the switch that opened it has ended";
    advanceTo(400);
    EXPECT_TRUE(homeShown());
    EXPECT_TRUE(http().requests().empty());
    EXPECT_EQ(screen_->animation(), nullptr);
    EXPECT_EQ(handedOver, nullptr);
  }
}

TEST_F(GameLoadingTest, TipsRotateWithoutRepeatingAndNeverLoopOnFewerThanTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> tips;
    int swaps;  // tip changes in 10 s
  } cases[] = {{"two tips alternate", {"Tip one", "Tip two"}, 3},
               {"one tip comes in once and stays", {"Only tip"}, 0},
               {"no tip: nothing drawn", {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup setup;
    setup.tips = c.tips;
    prepare(kIphone5, setup);
    http().hang("GET", roundUrl("r1"));  // the screen stays
    open({{"game", "m1"}});
    advanceTo(150);
    EXPECT_EQ(tipText(), "");
    advanceTo(450);
    EXPECT_EQ(tipText(), c.tips.empty() ? "" : screen_->tips()->lastText());
    std::vector<std::string> seen{tipText()};
    int swaps = 0;
    while (since() < 10450) {
      harness().advance(50);
      if (tipText() != seen.back()) {
        ++swaps;
        EXPECT_NE(tipText(), seen.back()) << "never the same tip twice in a row";
        seen.push_back(tipText());
      }
    }
    EXPECT_EQ(swaps, c.swaps);
    int swooshes = 0;
    for (const auto& s : sounds) swooshes += s == "texteSims";
    EXPECT_EQ(swooshes, c.swaps);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "catWoosh"), 1);
  }
}

TEST_F(GameLoadingTest, TheTipsAreTheDictionarysNumberedTexts) {
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    startScenes(kIphone5, language);
    const std::vector<std::string> read = MovingText::readTips(services_.texts);
    ASSERT_GE(read.size(), 2u);
    for (const auto& tip : read) EXPECT_EQ(tip.rfind("loading_", 0), std::string::npos) << tip;
  }
}

TEST_F(GameLoadingTest, FitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      Setup setup;
      setup.tips = MovingText::readTips(nullptr);
      prepare(device, setup, language);
      tips = MovingText::readTips(services_.texts);
      http().hang("GET", roundUrl("r1"));
      game_->players[1]->displayName = "An opponent with a very long name";
      open({{"game", "m1"}});
      advanceTo(1500);
      SceneFiller& f = *screen_->filler();
      std::vector<std::pair<std::string, engine::Bounds>> parts;
      for (const char* name :
           {"avatar_1", "avatar_2", "username1", "username2", "score1", "score2", "round_number", "cat_bar"}) {
        engine::DisplayObject* o = f.getElement(name);
        ASSERT_NE(o, nullptr) << name;
        parts.emplace_back(name, o->contentBounds());
      }
      parts.emplace_back("note 1", screen_->notes()->getElement(1, "note")->contentBounds());
      parts.emplace_back("note 5", screen_->notes()->getElement(5, "note")->contentBounds());
      ASSERT_NE(screen_->tips()->currentText(), nullptr);
      parts.emplace_back("tip", screen_->tips()->currentText()->contentBounds());
      // Every tip of the language, not only the one drawn, fits at the tip's place.
      const Value* tipFrame = screens().findFrame(MovingText::kFrame, MovingText::kLayout);
      ASSERT_NE(tipFrame, nullptr);
      for (const std::string& tip : tips) {
        auto text = uiKit::createText(uiContextOf(services_), tip, *tipFrame, nullptr, screen_->view.get());
        ASSERT_NE(text, nullptr);
        expectInside(text->contentBounds(), screen(), tip);
        EXPECT_FALSE(overlap(text->contentBounds(), screen_->notes()->getElement(1, "note")->contentBounds())) << tip;
        text->removeSelf();
      }
      ASSERT_NE(screen_->animation(), nullptr);
      // The title lies on its bar.
      expectInside(f.getElement("catName")->contentBounds(), f.getElement("cat_bar")->contentBounds(), "catName");
      for (const auto& [name, b] : parts) {
        EXPECT_GT(b.width(), 0) << name;
        expectInside(b, screen(), name);
      }
      for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " and " << parts[j].first;
      for (const char* text : {"username2", "catName"}) {
        auto* t = dynamic_cast<engine::Text*>(f.getElement(text));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text().find('_'), std::string::npos) << t->text();
      }
      EXPECT_NE(dynamic_cast<engine::Text*>(f.getElement("username2"))->text().find("..."), std::string::npos);
    }
  }
}

TEST_F(GameLoadingTest, LooksAsCommitted) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    prepare(device, {});
    answerRound("r1");
    config()["debug"] = true;
    config()["serverAPI"]["fakeLag"] = 1000;
    answerPreviews();
    open({{"game", "m1"}});
    advanceTo(2200);
    expectLooksAsCommitted("game_loading", std::string("game_loading_") + suffix);
  }
}

}  // namespace
}  // namespace vantrel::testing
