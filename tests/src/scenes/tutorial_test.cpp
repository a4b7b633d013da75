// The tutorial through the harness with the game's real layouts: its pages, its
// events, its end (marker file, settings, menu) and the begin pulse.
#include "scenes/tutorial.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/io/json.hpp"
#include "scene_fixture.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

class TutorialTest : public SceneFixture {
 protected:
  // The menu is a probe here: what it is shown with is what the tutorial hands on.
  void startScenes() {
    SceneFixture::startScenes();
    probe("menu");
  }
  // As start-up opens it on a first run.
  void openTutorial() {
    ASSERT_TRUE(scenes().switchScene("tutorial", 0, Value{{"stepTuto", 1}}));
    harness().advance(20);
    ASSERT_NE(tutorial(), nullptr);
  }
  Tutorial* tutorial() { return dynamic_cast<Tutorial*>(library().scene("tutorial")); }
  bool built(const std::string& name) {
    SceneFiller* filler = tutorial() ? tutorial()->filler() : nullptr;
    return filler && (filler->getElement(name) || filler->getGroup(name));
  }
  double pulseScale() {
    engine::Group* group = tutorial()->filler()->getGroup(Tutorial::kPulseGroup);
    EXPECT_NE(group, nullptr);
    EXPECT_DOUBLE_EQ(group ? group->xScale : 0, group ? group->yScale : 0);
    return group ? group->xScale : 0;
  }
  std::optional<std::string> marker() const { return engine::readFile(documents() / Tutorial::kMarkerFile); }
  Value storedSetting(const std::string& key) const {
    const auto file = engine::readJsonFile(documents() / LocalStorage::kFileName);
    return file ? field(*file, key) : Value();
  }
  // The end every way out of the tutorial leads to.
  void expectMenuWithTheTutoFlag() {
    EXPECT_EQ(scenes().currentScene(), "menu");
    EXPECT_EQ(shown, (std::vector<std::string>{"menu {\"tuto\":true}", "menu did"}));
    EXPECT_EQ(storedSetting("tutoFirstTime"), false) << "saved to the settings file";
    EXPECT_EQ(tutorial()->currentPage(), Tutorial::kEnded);
    EXPECT_EQ(tutorial()->filler(), nullptr) << "the last page is torn down";
  }
};

TEST_F(TutorialTest, PagesFollowEachOtherWithTheirEventsAndEndOnTheMenu) {
  startScenes();
  EXPECT_EQ(services_.localStorage->getKey("tutoFirstTime"), true);
  openTutorial();
  EXPECT_EQ(screens().currentModulePath(), "scripts.scenes.Tutorial") << "the layout store follows the navigation";
  struct Step {
    int page;
    std::vector<const char*> controls;  // what the page has
    const char* tap;
    const char* event;
  };
  const Step steps[] = {
      {1, {"begin_btn", "pass_touchzone", "begin_group"}, "begin_btn", "Tutorial:Step 1"},
      {2, {"screen", "bulle"}, "bulle", "Tutorial:Step 3"},
      {3, {"screen", "bulle"}, "screen", "Tutorial:Step 4"},
      {4, {"screen", "bulle"}, "bulle", "Tutorial:Step 5"},
      {5, {"screen", "bulle"}, "screen", "Tutorial:End"},
  };
  std::vector<std::string> expected = {"Tutorial:Begin"};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.page);
    EXPECT_EQ(tutorial()->currentPage(), step.page);
    EXPECT_EQ(tutorial()->filler()->screenName, "tutorial_" + std::to_string(step.page));
    for (const char* control : step.controls) EXPECT_TRUE(built(control)) << control;
    EXPECT_EQ(built("begin_btn"), step.page == 1);
    EXPECT_EQ(built("screen"), step.page > 1);
    EXPECT_FALSE(marker()) << "nothing is written before the end";
    ASSERT_TRUE(tapOn(step.tap));
    expected.push_back(step.event);
    EXPECT_EQ(analytics.events, expected) << "the event follows the step at once";
    harness().advance(250);
  }
  expectMenuWithTheTutoFlag();
  const auto text = marker();
  ASSERT_TRUE(text);
  std::istringstream lines(*text);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_FALSE(line.empty()) << count;
  EXPECT_EQ(count, 4) << *text;
  EXPECT_EQ(text->back(), '\n');
}

TEST_F(TutorialTest, SkipFromPageOneEndsLikeTheLastPageAndAlwaysTutoWritesNoMarker) {
  for (const bool alwaysTuto : {false, true}) {
    SCOPED_TRACE(alwaysTuto);
    startScenes();
    config()["alwaysTuto"] = alwaysTuto;
    openTutorial();
    harness().advance(300);  // past the switch guard and the touch zone's debounce
    ASSERT_TRUE(tapOn("pass_touchzone"));
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"Tutorial:Begin", "Tutorial:Skip"}));
    // No transition effect: the menu is fully shown on the next turn, not after a slide.
    harness().advance(20);
    expectMenuWithTheTutoFlag();
    EXPECT_EQ(marker().has_value(), !alwaysTuto);
  }
}

TEST_F(TutorialTest, SkipRightAfterOpeningWaitsForTheSwitchGuardInsteadOfStayingBlank) {
  startScenes();
  openTutorial();
  harness().advance(Tutorial::kPulseMs - 80);  // the touch zone takes taps again, the guard still runs
  ASSERT_TRUE(scenes().transiting());
  ASSERT_TRUE(tapOn("pass_touchzone"));
  EXPECT_EQ(scenes().currentScene(), "tutorial") << "refused while the opening switch settles";
  harness().advance(Scenes::kGuardExtraMs + 50);
  expectMenuWithTheTutoFlag();
}

TEST_F(TutorialTest, ReplayStartsAtPageOneSendsBeginAgainAndRewritesTheMarker) {
  startScenes();
  openTutorial();
  harness().advance(300);
  ASSERT_TRUE(tapOn("pass_touchzone"));
  harness().advance(400);
  ASSERT_TRUE(fs::exists(documents() / Tutorial::kMarkerFile));
  std::ofstream(documents() / Tutorial::kMarkerFile) << "old";

  // The menu's replay zone.
  ASSERT_TRUE(scenes().switchScene("tutorial", 0, Value{{"stepTuto", 1}}));
  harness().advance(20);
  EXPECT_EQ(tutorial()->currentPage(), 1);
  EXPECT_TRUE(built("begin_btn"));
  ASSERT_TRUE(tapOn("begin_btn"));
  harness().advance(250);
  for (int page = 2; page <= Tutorial::kPages; ++page) {
    ASSERT_TRUE(tapOn("screen")) << page;
    harness().advance(250);
  }
  EXPECT_EQ(analytics.events,
            (std::vector<std::string>{"Tutorial:Begin", "Tutorial:Skip", "Tutorial:Begin", "Tutorial:Step 1",
                                      "Tutorial:Step 3", "Tutorial:Step 4", "Tutorial:Step 5", "Tutorial:End"}));
  EXPECT_NE(marker(), "old");
  EXPECT_EQ(scenes().currentScene(), "menu");
}

TEST_F(TutorialTest, MarkerThatCannotBeWrittenIsLoggedAndTheMenuStillOpens) {
  startScenes();
  fs::create_directories(documents() / Tutorial::kMarkerFile / "in_the_way");
  openTutorial();
  harness().advance(300);
  ASSERT_TRUE(tapOn("pass_touchzone"));
  harness().advance(20);
  expectMenuWithTheTutoFlag();
  EXPECT_EQ(linesWith({"TUTORIAL", Tutorial::kMarkerFile}), 1u);
}

TEST_F(TutorialTest, BeginButtonPulsesWhilePageOneIsUpAndStopsWithIt) {
  startScenes();
  openTutorial();
  // One cycle: up in 300 ms, down in 300 ms, 500 ms at rest, up again.
  // In-sine halfway up is 1 + 0.1 (1 - cos 45°), out-sine halfway down 1.1 - 0.1 sin 45°: both 1.029
  // (a linear pulse would be at 1.05). Each stage starts on the frame after the last one ends.
  const std::pair<double, double> cycle[] = {{0, 1},   {150, 1.029}, {300, 1.1},    {450, 1.029}, {600, 1},
                                             {900, 1}, {1100, 1},    {1250, 1.029}, {1400, 1.1},  {1700, 1}};
  double at = 0;
  for (const auto& [time, scale] : cycle) {
    harness().advance(time - at);
    at = time;
    EXPECT_NEAR(pulseScale(), scale, 0.012) << "at " << time << " ms";
  }

  // Torn down while resting: the pending rest must not drive a later page 1.
  harness().advance(150);  // 1850: resting until 2200
  tutorial()->switchEcranTuto(2);
  EXPECT_FALSE(built(Tutorial::kPulseGroup));
  EXPECT_EQ(harness().app().transitions().activeCount(), 0u) << "no transition of page 1 is left running";
  tutorial()->switchEcranTuto(1);
  at = 0;
  for (const auto& [time, scale] : cycle) {
    harness().advance(time - at);
    at = time;
    EXPECT_NEAR(pulseScale(), scale, 0.012) << "rebuilt page, at " << time << " ms";
  }

  // Torn down mid-growth by the scene hiding.
  harness().advance(150);
  ASSERT_TRUE(scenes().switchScene("home", 0));
  harness().advance(20);
  EXPECT_EQ(tutorial()->filler(), nullptr);
  EXPECT_EQ(harness().app().transitions().activeCount(), 0u);
  harness().advance(3000);
  EXPECT_EQ(shown, (std::vector<std::string>{"home {}", "home did"}));
}

}  // namespace
}  // namespace vantrel::testing
