/*
 * Checks how progress turns into steps, how reached steps bring up banners one after another, and
 * how progress survives a restart. Definitions are written as a resource first, and build() then
 * makes a manager from them and from any saved progress. A changed value is written to the
 * progress file and, if it reaches a step, puts an entry in notifQueue. The factory hands each
 * shown banner to the test, which must call end() before the queue can go on. The current scene
 * decides whether entries are shown at once or held for launchQueue().
 */
#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "core/scenes.hpp"
#include "model/achievements_manager.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

// One achievement with three steps, one secret with its own layout, and one with a name alone,
// which brings out the defaults.
constexpr const char* kDefinitions = R"([
  {"name": "facebook", "icon": "fb", "steps": [
    {"coins": 20, "maxProgression": 10}, {"coins": 50, "maxProgression": 100}, {"coins": 100, "maxProgression": 1000}]},
  {"name": "ego", "layout": "ego_layout", "secret": true, "steps": [{"coins": 10, "maxProgression": 1}]},
  {"name": "plain"}
])";

// Banners as the queue sees them: each one waits until the test ends it.
struct Banners {
  // What the test keeps of one banner. end is the manager's own callback for a banner that has
  // gone, and at is the loop time when it was shown.
  struct Shown {
    Value data;
    std::function<void()> end;
    double at = 0;
    int disappearCalls = 0;
  };
  struct Banner : AchievementBanner {
    // Points into Banners::shown, so the entry must still exist when disappear() is called.
    Shown* shown;
    explicit Banner(Shown* s) : shown(s) {}
    // Only counts the call. The banner stays on screen until the test calls end(), as if it were
    // still fading.
    void disappear() override { ++shown->disappearCalls; }
  };
  // A deque keeps references to its elements valid when more are pushed at the back. A vector
  // could move them and leave Banner::shown dangling.
  std::deque<Shown> shown;
  const engine::Loop* loop = nullptr;

  AchievementBannerFactory factory() {
    // Captures this, so the Banners object must outlive the manager that holds the factory.
    return [this](const Value& data, std::function<void()> onEnd) {
      shown.push_back({data, std::move(onEnd), loop ? loop->now() : 0});
      // The entry is pushed first, so back() is the one this banner belongs to.
      return std::make_shared<Banner>(&shown.back());
    };
  }
  // The banner on screen has gone.
  void end(std::size_t i) { std::move(shown.at(i).end)(); }
};

class AchievementsTest : public ModelFixture {
 protected:
  AchievementsTest() {
    writeResource("data/achievements.json", kDefinitions);
    banners.loop = &loop_;
    Value registry = Value::object();
    for (const char* name : {"home", "game", "game_loading", "countdownLoading", "round_setup", "achievement"}) {
      registry[name] = std::string("scripts.scenes.") + name;
    }
    // The registry lists the scenes the tests switch to, both those of play and those where
    // banners may appear.
    services_.scenes = std::make_shared<Scenes>(loop_, nullptr, registry, scenesContextOf(services_));
  }
  // Drops the manager while the scenes, loop and banners it was given still exist.
  ~AchievementsTest() override { manager.reset(); }

  // The new manager is made before an old one is destroyed, so tests that simulate a restart call
  // manager.reset() first. Achievement references taken earlier die with the old manager.
  AchievementsManager& build() {
    manager = std::make_unique<AchievementsManager>(loop_, files_, wall_, log(), &scenes(), banners.factory());
    return *manager;
  }
  // Dereferences the result of find() unchecked, so it needs a manager built from definitions that
  // hold this name.
  Achievement& facebook() { return *manager->find("facebook"); }
  std::optional<Value> progressFile() const { return loadJSON(files_, AchievementsManager::kProgressPath); }
  bool progressFileExists() const {
    return files_.exists(AchievementsManager::kProgressPath, engine::Folder::Documents);
  }
  void removeProgressFile() { files_.remove(AchievementsManager::kProgressPath, engine::Folder::Documents); }
  // Returns void because ASSERT_TRUE needs that. A failure leaves only this function, and the
  // calling test goes on.
  void goTo(const std::string& scene) {
    ASSERT_TRUE(services_.scenes->switchScene(scene, 0));
    settle(400);  // past the switch guard
  }

  Banners banners;
  std::unique_ptr<AchievementsManager> manager;
};

TEST_F(AchievementsTest, DefinitionsBuildTheAchievementsInFileOrder) {
  build();
  EXPECT_EQ(manager->order, (std::vector<std::string>{"facebook", "ego", "plain"}));
  const Achievement& fb = facebook();
  // Title and description are text keys made from the name, with "ach_" in front.
  EXPECT_EQ(fb.title, "ach_facebook");
  EXPECT_EQ(fb.description, "ach_facebook_description");
  EXPECT_EQ(fb.icon, "fb");
  // The definition gives no layout, so this is the default.
  EXPECT_EQ(fb.layout, "coins_layout");
  ASSERT_EQ(fb.steps.size(), 3u);
  EXPECT_EQ(fb.steps[1].coins, 50);
  EXPECT_EQ(fb.steps[2].maxProgression, 1000);
  const Achievement& plain = *manager->find("plain");
  EXPECT_EQ(plain.icon, "plain") << "the name when no icon is given";
  EXPECT_TRUE(plain.steps.empty());
  EXPECT_EQ(manager->find("ego")->layout, "ego_layout");
  EXPECT_TRUE(manager->find("ego")->secret);
}

TEST_F(AchievementsTest, UnlockRequestsAreIgnored) {
  build();
  // Mixes names that are defined with names that are not; unlock() answers false for both and
  // leaves progress, file and banners alone.
  for (const char* name : {"facebook", "ego", "nolife", "addict", "no_such_thing"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(manager->unlock(name));
  }
  EXPECT_EQ(facebook().currentProgression, 0);
  EXPECT_EQ(manager->find("ego")->currentStep, 0);
  EXPECT_FALSE(progressFileExists());
  settle();
  EXPECT_TRUE(banners.shown.empty());
}

TEST_F(AchievementsTest, ProgressReachesStepsAndEachStepGivesOneBanner) {
  build();
  manager->increaseValue("facebook", 3);
  ASSERT_TRUE(progressFileExists()) << "every change is saved";
  // Removed so that its return proves a second write and not a leftover of the first.
  removeProgressFile();
  manager->increaseValue("facebook", 3);
  EXPECT_TRUE(progressFileExists()) << "saved again";
  EXPECT_EQ(facebook().currentProgression, 6);
  EXPECT_EQ(facebook().currentStep, 0);
  EXPECT_TRUE(banners.shown.empty());

  // 6 + 5 = 11 passes the first threshold of 10, but not the second of 100.
  manager->increaseValue("facebook", 5);
  EXPECT_EQ(facebook().currentProgression, 11);
  EXPECT_EQ(facebook().currentStep, 1);
  ASSERT_EQ(banners.shown.size(), 1u);
  // The title is the bare name, unlike the description, which is a text key. The picture is "fb_3"
  // because the numbers count down from the three steps.
  EXPECT_EQ(banners.shown[0].data,
            (Value{{"title", "facebook"}, {"description", "ach_facebook_description"}, {"icon_path", "fb_3"}}));
  EXPECT_EQ((*progressFile())["facebook"]["currentStep"], 1);
  // Stays set until the banner's end callback has run.
  EXPECT_TRUE(manager->notifying);

  manager->increaseValue("no_such_thing", 5);  // ignored
  EXPECT_EQ(banners.shown.size(), 1u);
}

TEST_F(AchievementsTest, SetValueSkipsStepsAndIgnoresTheCurrentValue) {
  build();
  Achievement& fb = facebook();
  // setValue() returns the step that the value reaches, or nullopt for none; 5 is below the first
  // threshold of 10.
  EXPECT_EQ(fb.setValue(5), std::nullopt);
  removeProgressFile();
  EXPECT_EQ(fb.setValue(5), std::nullopt) << "the current value";
  EXPECT_FALSE(progressFileExists()) << "nothing written for it";

  // 150 passes both 10 and 100, so step 1 is never reported by itself.
  EXPECT_EQ(fb.setValue(150), 2) << "5 to 150 reaches step 2 directly";
  EXPECT_EQ(fb.currentStep, 2);
  ASSERT_EQ(banners.shown.size(), 1u) << "one banner for both steps";
  EXPECT_EQ(banners.shown[0].data["icon_path"], "fb_2");

  // Progress that goes down changes no step but is kept across a restart.
  EXPECT_EQ(fb.setValue(50), 1);
  EXPECT_EQ(fb.currentStep, 2);
  EXPECT_EQ((*progressFile())["facebook"]["currentProgression"], 50);
  EXPECT_EQ(banners.shown.size(), 1u);
}

TEST_F(AchievementsTest, PictureNameCountsDownWithTheSteps) {
  build();
  Achievement& fb = facebook();
  // With three steps, step n from 1 on gives 3 - n + 1: step 1 is "fb_3" and step 3 is "fb_1".
  // Step 0, nothing reached yet, is always "fb_0".
  const std::pair<int, const char*> cases[] = {{0, "fb_0"}, {1, "fb_3"}, {2, "fb_2"}, {3, "fb_1"}};
  for (const auto& [step, icon] : cases) {
    fb.currentStep = step;
    EXPECT_EQ(fb.getIcon(), icon) << step;
  }
}

TEST_F(AchievementsTest, BannersFollowOneAnother500MsAfterTheLastHasGone) {
  build();
  // Exactly 10 is enough: a step is reached at its threshold, not beyond it.
  manager->increaseValue("facebook", 10);
  manager->increaseValue("ego", 1);
  ASSERT_EQ(banners.shown.size(), 1u) << "one on screen at a time";
  // The banner on screen keeps its place in the queue until it ends, so both entries are still
  // counted.
  EXPECT_EQ(manager->notifQueue.size(), 2u);

  settle(1000);
  const double gone = loop_.now();
  banners.end(0);
  EXPECT_FALSE(manager->notifying);
  // Stops 20 ms short of the pause; the 40 ms below then pass its end by 20, which leaves room for
  // the loop's frames.
  advance(AchievementsManager::kNextBannerDelayMs - 20);
  EXPECT_EQ(banners.shown.size(), 1u);
  advance(40);
  ASSERT_EQ(banners.shown.size(), 2u);
  EXPECT_NEAR(banners.shown[1].at - gone, AchievementsManager::kNextBannerDelayMs, 20);
  EXPECT_EQ(banners.shown[1].data["title"], "ego");

  // Asking for the queue while a banner is up shows nothing more.
  manager->launchQueue();
  EXPECT_EQ(banners.shown.size(), 2u);
  banners.end(1);
  EXPECT_TRUE(manager->notifQueue.empty());
  settle(1000);
  EXPECT_EQ(banners.shown.size(), 2u);
}

TEST_F(AchievementsTest, BannersWaitDuringPlayUntilTheQueueIsLaunched) {
  build();
  for (const char* scene : {"game", "game_loading", "countdownLoading"}) {
    SCOPED_TRACE(scene);
    // Each round of the loop starts with no banners recorded and nothing queued from the scene
    // before.
    banners.shown.clear();
    manager->notifQueue.clear();
    goTo(scene);
    Achievement& ego = *manager->find("ego");
    // Set back so that a value of 1 is again a change that reaches the single step.
    ego.currentStep = 0;
    ego.currentProgression = 0;
    manager->increaseValue("ego", 1);
    settle(1000);
    EXPECT_TRUE(banners.shown.empty()) << "held while playing";
    // The entry is kept and not dropped, and notifying stays false because nothing is on screen.
    ASSERT_EQ(manager->notifQueue.size(), 1u);
    EXPECT_FALSE(manager->notifying);

    goTo("home");
    manager->launchQueue();
    ASSERT_EQ(banners.shown.size(), 1u);
    EXPECT_EQ(banners.shown[0].data["title"], "ego");
    banners.end(0);
    EXPECT_TRUE(manager->notifQueue.empty());
  }
}

TEST_F(AchievementsTest, ABannerWaitingItsTurnIsNotShownTwice) {
  build();
  manager->increaseValue("facebook", 10);
  manager->increaseValue("ego", 1);
  banners.end(0);
  // Shows the second banner at once. The turn already scheduled for the end of the pause must then
  // do nothing, or the same entry would come up twice.
  manager->launchQueue();  // during the 500 ms pause
  ASSERT_EQ(banners.shown.size(), 2u);
  settle(1000);
  EXPECT_EQ(banners.shown.size(), 2u) << "the pending turn was taken";
}

TEST_F(AchievementsTest, HidingFadesTheBannerAndTheQueueGoesOn) {
  build();
  manager->increaseValue("facebook", 10);
  manager->increaseValue("ego", 1);
  // Not one of the play scenes, so the next banner is held back by the fading one alone.
  goTo("round_setup");
  manager->hideNotifications();
  // Hiding clears the flag before the banner has gone, so the flag alone does not tell whether the
  // screen is free.
  EXPECT_FALSE(manager->notifying);
  EXPECT_EQ(banners.shown[0].disappearCalls, 1);
  manager->launchQueue();
  EXPECT_EQ(banners.shown.size(), 1u) << "the fading banner is still on screen";
  banners.end(0);
  // Longer than the 500 ms pause, which starts only when the hidden banner has ended.
  settle(600);
  EXPECT_EQ(banners.shown.size(), 2u);
}

TEST_F(AchievementsTest, WithoutBannersTheQueueDoesNotStall) {
  // Built without a banner factory: no end callback will ever come from a banner, yet the entries
  // must still leave the queue.
  manager = std::make_unique<AchievementsManager>(loop_, files_, wall_, log(), &scenes());
  manager->increaseValue("facebook", 10);
  manager->increaseValue("ego", 1);
  settle(2000);
  EXPECT_TRUE(manager->notifQueue.empty());
  EXPECT_FALSE(manager->notifying);
}

TEST_F(AchievementsTest, SavedProgressWinsOverTheDefinitions) {
  build();
  manager->increaseValue("facebook", 150);
  const Value saved = *progressFile();
  // "unlocked" is false even in the two steps already passed; what has been reached is held by
  // currentStep.
  EXPECT_EQ(saved["facebook"], (Value{{"currentProgression", 150},
                                      {"currentStep", 2},
                                      {"coins", 0},
                                      {"maxProgression", 0},
                                      {"steps",
                                       {{{"coins", 20}, {"maxProgression", 10}, {"unlocked", false}},
                                        {{"coins", 50}, {"maxProgression", 100}, {"unlocked", false}},
                                        {{"coins", 100}, {"maxProgression", 1000}, {"unlocked", false}}}}}))
      << "false values are left out, steps are whole";

  // Three changes at once: a lower last threshold, an achievement with no definition, and a
  // defined one without saved progress. The first is taken over, the second is ignored, and the
  // third starts from 0.
  Value edited = saved;
  edited["facebook"]["steps"][2]["maxProgression"] = 200;
  edited["ghost"] = {{"currentProgression", 9}};
  edited.erase("ego");
  ASSERT_TRUE(saveJSON(files_, edited, AchievementsManager::kProgressPath));
  // The old manager goes before the new one reads the edited file.
  manager.reset();
  build();
  EXPECT_EQ(facebook().currentProgression, 150);
  EXPECT_EQ(facebook().currentStep, 2);
  EXPECT_EQ(facebook().steps[2].maxProgression, 200) << "a saved threshold wins";
  EXPECT_FALSE(manager->find("ghost"));
  EXPECT_EQ(manager->find("ego")->currentProgression, 0);
  // 150 + 50 = 200 meets the saved threshold exactly. With the defined 1000 the achievement would
  // stay at step 2.
  manager->increaseValue("facebook", 50);
  EXPECT_EQ(facebook().currentStep, 3);
}

TEST_F(AchievementsTest, AnUnreadableProgressFileGivesTheDefinitions) {
  // From no content at all, through cut-off JSON and an array in place of an object, to a file
  // that parses but holds a step out of range and a text for a number.
  const char* files[] = {"", "{}", "{\"facebook\"", "[1, 2, 3]",
                         R"({"facebook": {"currentStep": 99, "currentProgression": "x"}})"};
  for (const char* text : files) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(files_.write(AchievementsManager::kProgressPath, text, engine::Folder::Documents));
    manager.reset();
    build();
    // The damaged file costs only the progress; all three definitions are still built.
    ASSERT_EQ(manager->achievements.size(), 3u);
    EXPECT_EQ(facebook().currentProgression, 0);
    EXPECT_LE(facebook().currentStep, 3) << "a step that does not exist is not kept";
  }
}

TEST_F(AchievementsTest, SixRoundsWithinFiveMinutesRequestAddict) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    bool requested;
  };
  // The span from first to last of six rounds must be under 300 s: 299 counts and 300 does not.
  // Five rounds are too few however close they are.
  const Case cases[] = {
      {"within 299 s", {0, 60, 120, 180, 240, 299}, true},
      {"first and last 300 s apart", {0, 60, 120, 180, 240, 300}, false},
      {"five rounds", {0, 10, 20, 30, 40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> requests;
    // The callback only records the name and answers false, the same answer unlock() gives in the
    // test above.
    AddictAchievement addict([&](const std::string& name) {
      requests.push_back(name);
      return false;
    });
    for (const std::int64_t t : c.times) addict.finishRound(kEpoch + t);
    EXPECT_EQ(!requests.empty(), c.requested);
    if (c.requested) {
      // Six rounds make exactly one request, not one for each round.
      EXPECT_EQ(requests, (std::vector<std::string>{"addict"}));
    }
  }
}

}  // namespace
}  // namespace vantrel::testing
