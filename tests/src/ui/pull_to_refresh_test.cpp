/*
 * Drives the pull-to-refresh control of a scroll view by feeding scroll events straight to the
 * list's handler and moving the harness clock by hand. The fixture builds a one-list screen with a
 * scene filler, and the control attaches to that list's group entry. A pull that goes deep enough
 * calls the refresh callback, which receives a function to call when the work is done. The tests
 * keep that function and decide when to call it: at once, later, or after a cancel.
 */
#include "ui/widgets/pull_to_refresh.hpp"

#include <filesystem>

#include "../game_resources.hpp"
#include "ui/widgets/spinner_widget.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

// pull_ works on entry_, which points into the groups of filler_, which in turn reads frames_. Set
// them up in that order and release them in reverse.
class PullTest : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5");
    // The game's own spinner layout and picture.
    for (const char* name : {"data/screens/pull_to_refresh/iphone5.json", "assets/generic/spinner.png"}) {
      const auto to = resources() / name;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(gameResources().locate(name), to, std::filesystem::copy_options::overwrite_existing);
    }
    writeLayout("pull_list", "iphone5",
                Value{{"content", Value::array({{{"_type", "scrollview"},
                                                 {"_name", "list"},
                                                 {"x", 160},
                                                 {"y", 284},
                                                 {"w", 320},
                                                 {"h", 400},
                                                 {"scrollHeight", 1000}}})}});
    frames_ = screens().getFrameGroup("pull_list");
    ASSERT_TRUE(frames_);
    filler_ = std::make_unique<SceneFiller>(ui(), frames_, &harness().stage());
    filler_->createElements();
    // The address of the entry inside the filler's map, valid only while the filler keeps that
    // entry.
    entry_ = &filler_->groups.at("list");
  }
  void TearDown() override {
    // The control goes first, because the list entry it was given belongs to the filler.
    pull_.reset();
    filler_.reset();
  }
  // The callback reads pull_, so a pull may only come after the assignment. On a repeated call the
  // new control is created before the old one is released.
  std::shared_ptr<PullToRefresh> make() {
    pull_ = PullToRefresh::create(ui(), *entry_, {}, [this](std::function<void()> done) {
      ++calls;
      refreshingDuringCallback = pull_->refreshing();
      this->done = done;
    });
    return pull_;
  }
  // A scroll event with the list's content at y.
  void scroll(const std::string& phase, double y, const std::string& direction = "") {
    auto* view = entry_->scroll.get();
    // A time of 0 puts the content at y at once, so the handler sees the position that belongs to
    // the event.
    view->scrollToPosition(std::nullopt, y, 0);
    engine::ScrollEvent e;
    e.phase = phase;
    e.direction = direction;
    e.target = view;
    entry_->onScroll(e);
  }
  // Null while the control has no scene filler or no spinner element. The pointer is borrowed and
  // goes stale when the spinners are dropped.
  SpinnerWidget* spinner() {
    auto* f = pull_->sceneFiller();
    Element* e = f ? f->getElementClass("pull_spinner") : nullptr;
    return e ? dynamic_cast<SpinnerWidget*>(e->widget.get()) : nullptr;
  }

  Value* frames_ = nullptr;
  std::unique_ptr<SceneFiller> filler_;
  GroupEntry* entry_ = nullptr;
  std::shared_ptr<PullToRefresh> pull_;
  int calls = 0;
  bool refreshingDuringCallback = false;
  std::function<void()> done;
};

// The limit is strict: 50 does nothing, 51 refreshes. The deepest point of the drag counts, since
// the release is at 5 in each case.
TEST_F(PullTest, ThresholdDecidesWhetherAReleaseRefreshes) {
  struct Case {
    double deepest;
    bool refreshes;
  } cases[] = {{50, false}, {51, true}, {20, false}, {200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deepest);
    calls = 0;
    make();
    harness().advance(1100);  // past the ignore window of the start
    scroll("began", 0);
    scroll("moved", c.deepest);
    scroll("ended", 5);  // wherever it is released
    EXPECT_EQ(calls, c.refreshes ? 1 : 0);
    // A refresh left open would never report its end, so the test finishes it before the next case
    // makes a new control.
    if (c.refreshes) done();
    harness().advance(300);
  }
}

TEST_F(PullTest, PullsInTheFirstSecondAndDuringARefreshAreIgnored) {
  make();
  harness().advance(500);
  scroll("began", 0);
  scroll("moved", 80);
  scroll("ended", 80);
  EXPECT_EQ(calls, 0);
  // 500 + 600 = 1100 ms since the start, past the first second.
  harness().advance(600);
  scroll("", 80, "down");  // momentum beyond the threshold: no release needed
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(refreshingDuringCallback);  // the state is set before the callback
  ASSERT_TRUE(spinner());
  EXPECT_TRUE(spinner()->spinner()->isSpinning());
  scroll("began", 0);
  scroll("moved", 80);
  scroll("ended", 80);
  EXPECT_EQ(calls, 1);
  done();
  EXPECT_FALSE(pull_->refreshing());
  EXPECT_FALSE(spinner()->spinner()->isSpinning());
  harness().advance(250);
  EXPECT_DOUBLE_EQ(entry_->scroll->contentPosition().y, 0);
}

TEST_F(PullTest, CallbackFinishingAtOnceDoesNotLeaveItStuck) {
  // make() only stores the finish function, so this test builds its own control whose callback
  // calls it while the pull is still being handled.
  pull_ = PullToRefresh::create(ui(), *entry_, {}, [](std::function<void()> done) { done(); });
  harness().advance(1100);
  scroll("", 80, "down");
  EXPECT_FALSE(pull_->refreshing());
  scroll("", 80, "down");  // a new pull is heard again
  EXPECT_FALSE(pull_->refreshing());
}

TEST_F(PullTest, CancelEndsAtOnceIgnoresPullsForASecondAndDropsTheSpinners) {
  make();
  harness().advance(1100);
  scroll("", 80, "down");
  ASSERT_TRUE(pull_->refreshing());
  pull_->cancel();
  EXPECT_FALSE(pull_->refreshing());
  scroll("", 80, "down");
  EXPECT_EQ(calls, 1);
  harness().advance(550);
  EXPECT_EQ(pull_->sceneFiller(), nullptr);
  // A marker value: if the late finish still reset the list, the padding would no longer be 60.
  entry_->scroll->setTopPadding(60);
  done();  // late: changes nothing
  EXPECT_DOUBLE_EQ(entry_->scroll->topPadding(), 60);
  scroll("", 80, "down");
  EXPECT_EQ(calls, 1);  // still inside the second after the cancel
  // 550 + 500 = 1050 ms since the cancel, so pulls count again.
  harness().advance(500);
  scroll("", 80, "down");
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vantrel::testing
