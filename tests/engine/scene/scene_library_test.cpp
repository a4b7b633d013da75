/*
 * Drives a SceneLibrary through scene changes and compares the hooks its scenes hear, in order,
 * with an expected list. Each registered scene is a recorder that writes into the fixture's shared
 * log, and the harness clock moves only when a test advances it, so a test can look before, during
 * and after a switch. Tests empty the log between steps, so each expectation covers just the
 * events since the last one.
 */
#include "engine/scene/scene_library.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/harness.hpp"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Writes "name:hook[:phase]" for every hook it hears, and keeps the params.
class RecordingScene : public Scene {
 public:
  RecordingScene(Log& log, std::vector<Json>& params) : log_(log), params_(params) {}
  void create(const SceneEvent& e) override { note(e, "create"); }
  void show(const SceneEvent& e) override { note(e, "show"); }
  void hide(const SceneEvent& e) override { note(e, "hide"); }
  void destroy(const SceneEvent& e) override { note(e, "destroy"); }

 private:
  // Both lists grow by one entry per hook, so params_[i] belongs to log_[i]. An event without a
  // phase, such as create, gets no second colon.
  void note(const SceneEvent& e, const std::string& hook) {
    log_.push_back(e.name + ":" + hook + (e.phase.empty() ? "" : ":" + e.phase));
    params_.push_back(e.params);
  }
  Log& log_;
  std::vector<Json>& params_;
};

testing::HarnessOptions logicOnly() {
  testing::HarnessOptions o;
  o.software = false;  // nothing here is looked at
  return o;
}

class SceneLibraryTest : public ::testing::Test {
 protected:
  SceneLibraryTest() {
    for (const char* name : {"menu", "home", "options"}) {
      // The factory runs when the library needs a scene, not here, so a removed scene can be built
      // again. It captures the fixture, whose lists outlive this constructor call.
      scenes.registerScene(name, [this] { return std::make_unique<RecordingScene>(log, params); });
    }
  }
  GotoOptions slide(const std::string& effect, double time, Json p = Json::object()) {
    GotoOptions o;
    o.effect = effect;
    o.time = time;
    o.params = std::move(p);
    return o;
  }
  // Clears params along with log to keep the two in step; without that, a later check would also
  // see the params of events already taken.
  Log take() {
    Log out;
    out.swap(log);
    params.clear();
    return out;
  }

  testing::Harness harness{logicOnly()};
  // Must stay below harness: members are built in declaration order, and this one takes its loop,
  // display and transitions from there.
  SceneLibrary scenes{harness.loop(), harness.display(), harness.app().transitions()};
  Log log;
  std::vector<Json> params;
};

TEST_F(SceneLibraryTest, SlideRunsTheEventsInOrderWithTheParams) {
  ASSERT_TRUE(scenes.gotoScene("menu"));
  // Long enough for the first scene's did event to arrive, so that take() drops it and it cannot
  // turn up among the slide's events.
  harness.advance(50);
  take();

  const Json p = {{"stepTuto", 1}};
  ASSERT_TRUE(scenes.gotoScene("home", slide("slideLeft", 300, p)));
  // The clock has not moved since the call, so these three events, and the new current name, come
  // from within gotoScene itself.
  EXPECT_EQ(take(), (Log{"home:create", "menu:hide:will", "home:show:will"}));
  EXPECT_EQ(scenes.currentSceneName(), "home");

  // Midway both views are on their way: the new one from the right, the old one out to the left.
  harness.advance(150);
  const double width = harness.display().contentWidth();
  const double incoming = scenes.scene("home")->view->x, outgoing = scenes.scene("menu")->view->x;
  EXPECT_GT(incoming, 0);
  EXPECT_LT(incoming, width);
  EXPECT_LT(outgoing, 0);
  EXPECT_GT(outgoing, -width);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(scenes.isTransitioning());

  // Brings the total to 350 ms, past the 300 ms slide, so the did events must have come.
  harness.advance(200);
  EXPECT_EQ(log, (Log{"menu:hide:did", "home:show:did"}));
  // The earlier take() emptied params, so this loop covers the two did events; the log check above
  // shows that the list is not empty.
  for (const Json& each : params) EXPECT_EQ(each, p);
  EXPECT_DOUBLE_EQ(scenes.scene("home")->view->x, 0);
  EXPECT_FALSE(scenes.scene("menu")->view->isVisible);
  EXPECT_FALSE(scenes.isTransitioning());
}

TEST_F(SceneLibraryTest, SlideRightBringsTheNewSceneFromTheLeft) {
  scenes.gotoScene("menu");
  harness.advance(50);
  scenes.gotoScene("home", slide("slideRight", 200));
  harness.advance(100);
  EXPECT_LT(scenes.scene("home")->view->x, 0);
  EXPECT_GT(scenes.scene("menu")->view->x, 0);
}

TEST_F(SceneLibraryTest, WithoutAnEffectTheDidEventsComeOnALaterTurn) {
  scenes.gotoScene("menu");
  EXPECT_EQ(take(), (Log{"menu:create", "menu:show:will"}));
  harness.advance(20);
  EXPECT_EQ(take(), (Log{"menu:show:did"}));

  scenes.gotoScene("home", slide("", 500));
  // No time has passed, so home's did events are still owed. They must be logged before
  // home:hide:will, or home would be told to leave before it had fully arrived. Menu was built
  // earlier and gets no second create.
  scenes.gotoScene("menu");  // during the switch: it finishes first
  EXPECT_EQ(take(), (Log{"home:create", "menu:hide:will", "home:show:will", "menu:hide:did", "home:show:did",
                         "home:hide:will", "menu:show:will"}));
  harness.advance(20);
  EXPECT_EQ(take(), (Log{"home:hide:did", "menu:show:did"}));
}

TEST_F(SceneLibraryTest, CurrentOrUnknownSceneChangesNothing) {
  scenes.gotoScene("menu");
  harness.advance(20);
  take();
  EXPECT_FALSE(scenes.gotoScene("menu", slide("slideLeft", 200)));
  EXPECT_FALSE(scenes.gotoScene("nowhere"));
  // Longer than the 200 ms asked for, so a slide started by mistake would have finished and left
  // its events in the log.
  harness.advance(300);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(scenes.currentSceneName(), "menu");
}

TEST_F(SceneLibraryTest, ScenesAreKeptUntilRemovedAndThenBuiltAnew) {
  scenes.gotoScene("menu");
  harness.advance(20);
  scenes.gotoScene("home");
  harness.advance(20);
  Group* firstView = scenes.scene("menu")->view.get();
  take();

  scenes.gotoScene("menu");  // a second visit: no create
  harness.advance(20);
  EXPECT_EQ(take(), (Log{"home:hide:will", "menu:show:will", "home:hide:did", "menu:show:did"}));
  EXPECT_EQ(scenes.scene("menu")->view.get(), firstView);

  // Kept across the removal to show that the handle turns false once the view is gone, rather than
  // keeping it alive.
  const Handle<Group> homeView = scenes.scene("home")->view;
  EXPECT_TRUE(scenes.removeScene("home"));
  EXPECT_EQ(take(), (Log{"home:destroy"}));
  EXPECT_FALSE(homeView);
  EXPECT_FALSE(scenes.removeScene("home"));

  scenes.gotoScene("home");
  EXPECT_EQ(take(), (Log{"home:create", "menu:hide:will", "home:show:will"}));
}

TEST_F(SceneLibraryTest, RemovingTheCurrentSceneLeavesNoneCurrent) {
  scenes.gotoScene("menu");
  harness.advance(20);
  EXPECT_TRUE(scenes.removeScene("menu"));
  EXPECT_EQ(scenes.currentSceneName(), "");
  take();
  // Going to the current scene is refused, so success here shows that menu is no longer current.
  // With no scene to leave, there is no hide event either.
  EXPECT_TRUE(scenes.gotoScene("menu"));
  EXPECT_EQ(take(), (Log{"menu:create", "menu:show:will"}));
}

TEST_F(SceneLibraryTest, GroupsMadeLaterStayAboveAndDoNotSlide) {
  scenes.gotoScene("menu");
  harness.advance(20);
  // Made after the library's own group, so it lands later in the stage's children. A slide moves
  // the scene views inside that group and must leave this sibling at x 0.
  auto bar = harness.display().newGroup();
  scenes.gotoScene("home", slide("slideLeft", 300));
  harness.advance(100);
  EXPECT_DOUBLE_EQ(bar->x, 0);
  const auto& layers = harness.stage().children();
  const auto indexOfBar = harness.stage().indexOf(bar.get());
  const auto indexOfScenes = harness.stage().indexOf(&scenes.group());
  ASSERT_TRUE(indexOfBar && indexOfScenes);
  EXPECT_GT(*indexOfBar, *indexOfScenes);
  EXPECT_FALSE(layers.empty());
  // The incoming scene is drawn above the outgoing one.
  EXPECT_GT(*scenes.group().indexOf(scenes.scene("home")->view.get()),
            *scenes.group().indexOf(scenes.scene("menu")->view.get()));
}

}  // namespace
}  // namespace engine
