/*
 * Checks a promise whose executor receives a resolver and ends it with success or failure values,
 * which run the stages attached to it. A result that comes after the stage is attached runs it
 * within the call. One that comes earlier waits on a loop timer and is dropped after three
 * retries. The tests attach recording stages, keep resolvers to end them later, and move the
 * fixture's clock to let the retries run. They also cover what callers may not assume: failures
 * stay with their own stage, and a resolver may end more than once.
 */
#include "core/promise.hpp"

#include <optional>

#include "core_fixture.hpp"

namespace vantrel {
namespace {

class PromiseTest : public testing::CoreFixture {
 protected:
  // An executor that records what it received, with the clock time.
  Executor recorder(const std::string& name) {
    // The stage does not end its own resolver. It stores it under its name, so a test can decide
    // later when and how that stage ends.
    return [this, name](Deferred d, const Values& values) {
      runs.push_back({name, values, clock_.nowMs()});
      lastDeferred[name] = d;
    };
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : runs) out.push_back(r.name);
    return out;
  }

  struct Run {
    std::string name;
    Values values;
    double at;
  };
  std::vector<Run> runs;
  std::map<std::string, std::optional<Deferred>> lastDeferred;
};

TEST_F(PromiseTest, ExecutorRunsDuringConstructionAndEarlyResultWaitsForTheTimer) {
  bool ran = false;
  Promise first(loop_, [&](Deferred d, const Values& values) {
    ran = true;
    EXPECT_TRUE(values.empty());
    // The result is given while the constructor still runs, so no stage can be attached yet and it
    // has to wait for the timer.
    d.success("x");
  });
  EXPECT_TRUE(ran);
  first.and_then(recorder("g"));
  EXPECT_TRUE(runs.empty()) << "an early result must not run a stage inside and_then";
  advance(1);
  ASSERT_EQ(names(), std::vector<std::string>{"g"});
  EXPECT_EQ(runs[0].values, Values{"x"});
  // One retry was enough, since the stage was attached before the timer first fired.
  EXPECT_EQ(first.deferred().waitingSuccess(), 1);
}

TEST_F(PromiseTest, LateResultRunsTheStageWithinTheCall) {
  std::optional<Deferred> pending;
  Promise first(loop_, [&](Deferred d, const Values&) { pending = d; });
  first.and_then(recorder("b"));
  advance(2000);
  EXPECT_TRUE(runs.empty());
  pending->success(1, "two");
  ASSERT_EQ(names(), std::vector<std::string>{"b"});
  EXPECT_EQ(runs[0].values, (Values{1, "two"}));
  EXPECT_EQ(pending->waitingSuccess(), 0) << "no timer was needed";
}

TEST_F(PromiseTest, UnclaimedResultIsRetriedThreeTimesThenDropped) {
  std::optional<Deferred> pending;
  Promise first(loop_, [&](Deferred d, const Values&) {
    pending = d;
    d.success("lost");
  });
  // Long enough for all three retries to pass with no stage attached.
  advance(200);
  EXPECT_EQ(pending->waitingSuccess(), 3);
  first.and_then(recorder("late"));
  advance(200);
  EXPECT_TRUE(runs.empty()) << "the dropped result must not reach a stage attached afterwards";
}

TEST_F(PromiseTest, RetriesAreCountedOverTheResolversWholeLife) {
  std::optional<Deferred> pending;
  Promise first(loop_, [&](Deferred d, const Values&) { pending = d; });
  pending->success("one");
  advance(100);
  ASSERT_EQ(pending->waitingSuccess(), 3);
  // The first result used up the three retries, and the count is not reset for a new one.
  // Attaching the stage right afterwards is therefore too late.
  pending->success("two");  // no retry left: dropped at once
  first.and_then(recorder("late"));
  advance(100);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(pending->waitingSuccess(), 3);
  EXPECT_EQ(pending->waitingFail(), 0) << "each direction counts on its own";
}

TEST_F(PromiseTest, FailuresDoNotTravelAlongTheChain) {
  std::optional<Deferred> a;
  Promise first(loop_, [&](Deferred d, const Values&) { a = d; });
  // No failure stage is given here, so an empty one is installed. It accepts a failure of the
  // first promise and passes nothing on.
  Promise second = first.and_then(recorder("b"));
  second.and_then(recorder("c"), recorder("e"));

  a->fail("a failed");
  EXPECT_TRUE(runs.empty()) << "e hears only failures of b";
  EXPECT_EQ(a->waitingFail(), 0) << "the empty failure stage took the failure";

  a->success("ok");
  ASSERT_EQ(names(), std::vector<std::string>{"b"});
  // This resolver belongs to the second promise, whose failure stage is e.
  lastDeferred["b"]->fail("b failed");
  ASSERT_EQ(names(), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(runs[1].values, Values{"b failed"});
}

TEST_F(PromiseTest, ValuesFlowFromStageToStageAndEachStageGetsItsOwnResolver) {
  // Just this first result is early and needs the timer. When the middle stage ends with 7*2, its
  // follower is already attached and runs within the same call, so one millisecond covers the
  // whole chain.
  Promise first(loop_, [](Deferred d, const Values&) { d.success(7); });
  first
      .and_then([](Deferred d, const Values& values) {
        ASSERT_EQ(values.size(), 1u);
        d.success(values[0].get<int>() * 2, "doubled");
      })
      .and_then(recorder("c"));
  advance(1);
  ASSERT_EQ(names(), std::vector<std::string>{"c"});
  EXPECT_EQ(runs[0].values, (Values{14, "doubled"}));
  // A stage can hand on what it received, as one list.
  Promise relay(loop_, [](Deferred d, const Values&) { d.successWith(Values{1, 2, 3}); });
  relay.and_then(recorder("relayed"));
  advance(1);
  EXPECT_EQ(runs.back().values, (Values{1, 2, 3}));
}

TEST_F(PromiseTest, EndingTwiceRunsTheStageTwiceAndBothDirectionsRunBothStages) {
  std::optional<Deferred> a;
  Promise first(loop_, [&](Deferred d, const Values&) { a = d; });
  first.and_then(recorder("ok"), recorder("ko"));
  // A resolver does not close after its first use: each call runs the matching stage again, also
  // in the other direction.
  a->success(1);
  a->success(2);
  a->fail(3);
  EXPECT_EQ(names(), (std::vector<std::string>{"ok", "ok", "ko"}));
}

TEST_F(PromiseTest, SuccessAloneLeavesFailuresToBeRetriedAndDropped) {
  std::optional<Deferred> a;
  Promise first(loop_, [&](Deferred d, const Values&) { a = d; });
  // Unlike and_then, this installs no failure stage, so a failure finds no taker and goes through
  // its retries.
  first.success(recorder("b"));
  a->fail("nobody listens");
  advance(100);
  EXPECT_EQ(a->waitingFail(), 3);
  EXPECT_TRUE(runs.empty());
  a->success();
  EXPECT_EQ(names(), std::vector<std::string>{"b"});
}

TEST_F(PromiseTest, SecondAttachmentReplacesTheFirst) {
  std::optional<Deferred> a;
  Promise first(loop_, [&](Deferred d, const Values&) { a = d; });
  first.and_then(recorder("old"), recorder("oldFail"));
  // The second call replaces both directions, even though it names just a success stage. The final
  // fail is therefore swallowed and oldFail does not run.
  first.and_then(recorder("new"));
  a->success();
  a->fail();
  EXPECT_EQ(names(), std::vector<std::string>{"new"}) << "the new empty failure stage replaced the old one";
}

TEST_F(PromiseTest, DeferredLaunchWaitsAndEmptyStagesSwallowResults) {
  bool ran = false;
  Promise later(
      loop_,
      [&](Deferred, const Values& values) {
        ran = true;
        EXPECT_EQ(values, Values{"go"});
      },
      true);
  EXPECT_FALSE(ran);
  later.launch({"go"});
  EXPECT_TRUE(ran);
  Promise empty(loop_, Executor{}, true);
  empty.launch({"nothing"});  // does nothing, and must not crash
}

TEST_F(PromiseTest, FinishedChainsAreFreed) {
  // Each stage holds a copy of this pointer, so the weak one expires once all of them have been
  // destroyed. A reference cycle between promises, resolvers and stages would keep it alive.
  auto sentinel = std::make_shared<int>(0);
  std::weak_ptr<int> watch = sentinel;
  {
    std::optional<Deferred> pending;
    Promise first(loop_, [&pending, sentinel](Deferred d, const Values&) { pending = d; });
    first.and_then([sentinel](Deferred d, const Values&) { d.success(); }, [sentinel](Deferred, const Values&) {})
        .and_then([sentinel](Deferred, const Values&) {});
    // An early result parked on the retry timer holds its stage only until the retries end.
    Promise parked(loop_, [sentinel](Deferred d, const Values&) { d.success(); });
    // Drops the test's own copy, leaving the stages as the remaining owners.
    sentinel.reset();
    EXPECT_FALSE(watch.expired()) << "the chain is still held";
    pending->success();
    // The kept resolver could hold on to the chain by itself, so it is released before the check.
    pending.reset();
  }
  // Lets the retries of the parked result run out, as the timer may hold its stage until then.
  advance(100);
  EXPECT_TRUE(watch.expired()) << "a finished chain must release its stages";
}

}  // namespace
}  // namespace vantrel
