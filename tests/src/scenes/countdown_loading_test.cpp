// The 3-2-1 screen before a round: its header, the rhythm of the numbers and the
// hand-over to the quiz; on every device class and in both languages nothing is
// clipped, overlapping or left as a raw text key; on a phone and a tablet it is
// compared with committed pictures (regenerate with VANTREL_UPDATE_GOLDEN=1).
#include <filesystem>
#include <string>
#include <vector>

#include <utility>
#include "engine/display/text.hpp"
#include "engine/testing/golden.hpp"
#include "match_fixture.hpp"
#include "model/game.hpp"
#include "model/model_context.hpp"
#include "model/user.hpp"
#include "scenes/quiz/countdown_loading.hpp"
#include "scenes/quiz/decompte_loading.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAvatar = "1;0,0;1,1;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0";

Value user(const std::string& id, const std::string& name, int level) {
  return {{"objectId", id}, {"username", name}, {"displayName", name}, {"picture", kAvatar}, {"level", level}};
}

Value answers(int count, int points) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"score", points}, {"time", 2}, {"isGood", true}, {"answer", "a" + std::to_string(i)}});
  return list;
}

class CountdownLoadingTest : public MatchFixture {
 protected:
  ~CountdownLoadingTest() override { stopMatchScenes(); }
  void forgetMatch() override {
    screen_ = nullptr;
    game_.reset();
    me_.reset();
  }

  void startOn(const Device& device, const std::string& language = "en", const std::string& opponent = "Them",
               bool withAnimation = false) {
    ASSERT_TRUE(fs::exists(kResources.locate("assets/countdown/disc.png"))) << "build the vantrel_art target first";
    startMatchScenes(device, language);
    probe("game");
    me_ = std::make_shared<User>(user("me1", "Me", 7), &model_);
    Value rounds = Value::array();
    for (int r = 1; r <= 3; ++r) {
      rounds.push_back({{"objectId", "r" + std::to_string(r)},
                        {"state", "playing"},
                        {"playlist", {{"__type", "Pointer"}, {"objectId", "cat1"}}},
                        {"answers1", r < 3 ? answers(5, 90) : answers(2, 80)},
                        {"answers2", answers(5, 60)}});
    }
    game_ = Game::fromServer({{"objectId", "m1"},
                              {"status", "in_progress"},
                              {"player1", user("me1", "Me", 7)},
                              {"player2", user("them2", opponent, 0)},
                              {"rounds", rounds}},
                             me_, &model_);
    ASSERT_TRUE(game_);
    scenes().setFactory(CountdownLoading::kName, [this] {
      return std::make_unique<CountdownLoading>(CountdownLoading::Context{
          .ui = uiContextOf(services_),
          .scenes = scenes(),
          .findGame = [this](const std::string& id) { return id == game_->objectId ? game_ : nullptr; },
          .categoryTitle = [](const std::string& id) { return id == "cat1" ? std::string("Classical themes") : ""; },
          .playSound = [this](const std::string& name) { sounds.emplace_back(harness().loop().now(), name); },
          .takeHeaderAnimation = [this] { return std::exchange(handed, nullptr); }});
    });
    if (withAnimation) {
      // As the round set-up hands it over: drawn in a top-level group of its own.
      handed = std::make_shared<Animation>(uiContextOf(services_), nullptr, "violin", "anim_group", "loading",
                                           Value{{"scale", 0.5}, {"severalScene", true}});
      ASSERT_TRUE(handed->launch());
    }
    ASSERT_TRUE(scenes().switchScene(CountdownLoading::kName, 0,
                                     Value{{"game", "m1"}, {"currentAnimation", "hits"}, {"animHeader", nullptr}}));
    shownAt_ = harness().loop().now();
    screen_ = dynamic_cast<CountdownLoading*>(library().scene(CountdownLoading::kName));
    ASSERT_NE(screen_, nullptr);
  }

  // Time since the screen showed.
  double since() const { return harness_->loop().now() - shownAt_; }
  void advanceTo(double ms) { harness().advance(ms - since()); }

  std::string textOf(const std::string& name) {
    auto* text = dynamic_cast<engine::Text*>(screen_->filler()->getElement(name));
    EXPECT_NE(text, nullptr) << name;
    return text ? text->text() : std::string();
  }
  engine::DisplayObject* number(int n) {
    SceneFiller* f = screen_->countdown() ? screen_->countdown()->sceneFiller() : nullptr;
    return f ? f->getGroup("numberDecompte" + std::to_string(n)) : nullptr;
  }
  engine::Bounds boundsOf(SceneFiller& filler, const std::string& name) {
    engine::DisplayObject* object = filler.getElement(name);
    if (!object) object = filler.getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }

  std::shared_ptr<User> me_;
  std::shared_ptr<Game> game_;
  CountdownLoading* screen_ = nullptr;
  double shownAt_ = 0;
  std::vector<std::pair<double, std::string>> sounds;
  std::shared_ptr<Animation> handed;
};

TEST_F(CountdownLoadingTest, HeaderShowsBothSidesOfTheCurrentRound) {
  startOn(kIphone5);
  harness().advance(20);
  const std::pair<const char*, const char*> expected[] = {
      {"username1", "Me"},   {"username2", "Them"},           {"score1", "160"},        {"score2", "120"},
      {"round_number", "3"}, {"catName", "Classical themes"}, {"round_label", "ROUND"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(textOf(name), text) << name;
  const Value data = CountdownLoading::headerData(*game_, "x");
  EXPECT_EQ(data["level_1"], 7);
  EXPECT_EQ(data["level_2"], 50) << "a level the record lacks shows as 50";
  EXPECT_EQ(data["objectId_2"], "them2");
}

TEST_F(CountdownLoadingTest, ThreeTwoOneThenTheQuizAfterSixSteps) {
  startOn(kIphone5);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].second, "countdown") << "the sound starts with the 3";
  EXPECT_DOUBLE_EQ(sounds[0].first, shownAt_);

  // Each number is at full size at the end of its growth and hidden once it has shrunk.
  struct Step {
    double at;
    int number;
    bool visible;
    double minScale, maxScale;
  } steps[] = {
      {20, 3, true, 0.01, 1.5},  {505, 3, true, 0.9, 1.1},  {1020, 3, false, 0, 0.02}, {1020, 2, true, 0.01, 1.5},
      {1510, 2, true, 0.9, 1.1}, {2020, 2, false, 0, 0.02}, {2520, 1, true, 0.9, 1.1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.at) + " ms, number " + std::to_string(s.number));
    advanceTo(s.at);
    engine::DisplayObject* n = number(s.number);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->isVisible, s.visible);
    if (s.visible) {
      EXPECT_GE(n->xScale, s.minScale);
      EXPECT_LE(n->xScale, s.maxScale);
    }
  }
  advanceTo(2990);
  EXPECT_TRUE(shown.empty()) << "not before 3000 ms";
  // Each of the six steps ends on the first frame after its time.
  while (shown.empty() && since() < 3200) harness().advance(1);
  EXPECT_LE(since(), 3000 + 7 * engine::Loop::kFrameMs);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], R"(game {"currentAnimation":"hits","game":"m1"})");
  EXPECT_EQ(harness().find("numberDecompte1"), nullptr) << "the numbers are gone after the 1";
  EXPECT_EQ(sounds.size(), 1u);
  harness().advance(400);
  EXPECT_EQ(screen_->filler(), nullptr) << "hidden: its elements are destroyed";
}

TEST_F(CountdownLoadingTest, TheSetUpsAnimationPlaysOnUnderTheNumbersAndGoesWithTheScreen) {
  startOn(kIphone5, "en", "Them", true);
  Animation* animation = screen_->animHeader();
  ASSERT_NE(animation, nullptr);
  engine::Group* drawn = animation->groupAnim.get();
  ASSERT_NE(drawn, nullptr);
  engine::Group* place = screen_->filler()->getGroup("anim_group");
  EXPECT_EQ(drawn->parent(), place) << "inside the screen, so the numbers drawn later lie above it";
  const engine::Bounds b = drawn->contentBounds();
  const engine::Bounds p = place->contentBounds();
  EXPECT_NEAR((b.yMin + b.yMax) / 2, (p.yMin + p.yMax) / 2, 120) << "where the set-up showed it";
  advanceTo(3400);
  EXPECT_EQ(screen_->animHeader(), nullptr);
  EXPECT_EQ(harness().find("numberDecompte1"), nullptr);
}

TEST_F(CountdownLoadingTest, FitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      startOn(device, language, "A player with a very long name indeed");
      advanceTo(500);
      SceneFiller& header = *screen_->filler();
      SceneFiller& numbers = *screen_->countdown()->sceneFiller();
      const char* parts[] = {"avatar_1",    "avatar_2",     "username1", "username2", "score1",   "score2",
                             "round_label", "round_number", "catName",   "cat_label", "get_ready"};
      std::vector<engine::Bounds> bounds;
      for (const char* part : parts) {
        bounds.push_back(boundsOf(header, part));
        EXPECT_GT(bounds.back().width(), 0) << part << " is drawn";
        expectInside(bounds.back(), screen(), part);
      }
      for (std::size_t i = 0; i < bounds.size(); ++i)
        for (std::size_t j = i + 1; j < bounds.size(); ++j)
          EXPECT_FALSE(overlap(bounds[i], bounds[j])) << parts[i] << " and " << parts[j];
      const engine::Bounds three = boundsOf(numbers, "numberDecompte3");
      expectInside(three, screen(), "numberDecompte3");
      for (const char* part : {"catName", "get_ready", "cat_label"})
        EXPECT_FALSE(overlap(three, boundsOf(header, part))) << "the 3 and " << part;
      for (const char* text : {"round_label", "cat_label", "get_ready", "score_separator"})
        EXPECT_EQ(textOf(text).rfind("countdown_", 0), std::string::npos) << textOf(text);
      auto* digit = dynamic_cast<engine::Text*>(numbers.getElement("digit3"));
      ASSERT_NE(digit, nullptr);
      EXPECT_EQ(digit->text(), "3");
    }
  }
}

TEST_F(CountdownLoadingTest, LooksAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    startOn(device);
    advanceTo(1500);  // the 2 at full size
    const std::string name = std::string("countdown_") + suffix;
    expectLooksAsCommitted("countdown", name);
  }
}

}  // namespace
}  // namespace vantrel::testing
