/*
 * Checks how tween descriptions turn into property values over time, at exact millisecond times
 * and without real waiting. The animator tests set the clock, build an animator, then step through
 * rising times and compare the latest map it handed out. The clock has to be right before
 * building, launching or resetting, because a tween's waiting time counts from there. On an update
 * at exactly that moment plus the delay the tween has not started yet, so the tests take one more
 * step 1 ms later and count the duration from it: built at 0 with 100 ms to run, it is half way at
 * 51.
 */
#include "ui/anim/animator.hpp"

#include <vector>

#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

// Drives an animator on the loop's virtual clock and records every map it hands out.
class Tweens : public UiFixture {
 protected:
  void SetUp() override { start("iphone5"); }

  double now() const { return services_.loop->now(); }
  void setClock(double ms) { harness_->app().virtualClock()->set(ms); }

  // The callback keeps a pointer to the fixture, so an animator must not outlive it; the tests
  // hold theirs in a local variable, which goes first.
  std::unique_ptr<Animator> make(Value description) {
    return std::make_unique<Animator>(*services_.loop, *services_.log, nullptr, std::move(description),
                                      [this](const Value& v) { seen.push_back(v); });
  }
  // Clock and update get the same time, so code reading either one agrees. The reference points
  // into a growing vector: the next update may move it, so copy the value if it is needed after
  // another call. The very first update must already hand out a map, even an empty one, or there
  // is no last element to return.
  const Value& at(Animator& a, double ms) {
    setClock(ms);
    a.update(ms);
    return seen.back();
  }

  std::vector<Value> seen;
};

// Leaves out duration and easing, so the defaults apply. Keys in the extra object replace those of
// the same name or are added.
Value counter(Value extra = Value::object()) {
  Value e = {{"startValue", 0}, {"endValue", 100}, {"properties_to_animate", {"text"}}, {"value_type", "int"}};
  e.update(extra);
  return e;
}

TEST_F(Tweens, IntCountsUpAlongTheCurveAndEndsExactly) {
  setClock(1000);
  auto a = make(Value::array({counter()}));
  EXPECT_EQ(at(*a, 1000)["text"], 0);  // first update: not started yet
  EXPECT_EQ(at(*a, 1001)["text"], 0);  // starts now; elapsed 0
  const Value early = at(*a, 1101);
  const Value mid = at(*a, 1251);
  const Value late = at(*a, 1401);
  ASSERT_TRUE(mid["text"].is_number_integer());
  EXPECT_NEAR(mid["text"].get<int>(), 50, 1);  // in-out sine is half way at half time
  EXPECT_LT(early["text"].get<int>(), mid["text"].get<int>());
  EXPECT_LT(mid["text"].get<int>(), late["text"].get<int>());
  EXPECT_EQ(at(*a, 1501)["text"], 100);  // exactly the duration: the eased value, which is the end
  EXPECT_EQ(at(*a, 1502)["text"], 100);
  EXPECT_EQ(at(*a, 9000)["text"], 100);
}

struct TimingCase {
  const char* name;
  Value entry;
  // Times must rise within a case, because one animator runs through the whole list.
  std::vector<std::pair<double, Value>> expected;  // ms after building -> value of "p" (null: absent)
};

class TweenTiming : public Tweens, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TweenTiming, Values) {
  // Building at 0 makes the times in the table both clock times and times since building.
  setClock(0);
  auto a = make(Value::array({GetParam().entry}));
  for (const auto& [ms, value] : GetParam().expected) {
    const Value& got = at(*a, ms);
    if (value.is_null()) {
      EXPECT_FALSE(got.contains("p")) << ms;
    } else {
      EXPECT_EQ(got["p"], value) << ms;
    }
  }
}

// While a tween waits, its start value is handed out raw: the number 0 until 300 ms, then the text
// "0 pts" at 301, and "7.9" as a string until the int conversion cuts it to 7. Without a start
// value the property is absent while waiting, then counts from 0. The fractional case starts at 1,
// so at 101 a quarter of its 400 ms has passed and 10 has dropped to 7.5.
INSTANTIATE_TEST_SUITE_P(Cases, TweenTiming,
                         ::testing::Values(TimingCase{"text_with_delay",
                                                      {{"startValue", 0},
                                                       {"endValue", 100},
                                                       {"properties_to_animate", {"p"}},
                                                       {"value_type", "text"},
                                                       {"text_to_display", "#{value} pts"},
                                                       {"delay_before_transition", 300}},
                                                      {{100, 0}, {300, 0}, {301, "0 pts"}, {300 + 502, "100 pts"}}},
                                           TimingCase{"no_end_value_ends_at_zero",
                                                      {{"startValue", 40},
                                                       {"properties_to_animate", {"p"}},
                                                       {"transition_duration", 100},
                                                       {"easing", "linear"}},
                                                      {{0, 40}, {1, 40}, {51, 20}, {102, 0}}},
                                           TimingCase{"no_start_value_hands_nothing_while_waiting",
                                                      {{"endValue", 10},
                                                       {"properties_to_animate", {"p"}},
                                                       {"delay_before_transition", "200"},
                                                       {"easing", "linear"},
                                                       {"transition_duration", 100}},
                                                      {{100, Value()}, {200, Value()}, {201, 0}, {251, 5}, {302, 10}}},
                                           TimingCase{"counts_down_with_fractions",
                                                      {{"startValue", 10},
                                                       {"endValue", 0},
                                                       {"properties_to_animate", {"p"}},
                                                       {"easing", "linear"},
                                                       {"transition_duration", 400}},
                                                      {{1, 10}, {101, 7.5}, {402, 0}}},
                                           TimingCase{"start_value_exactly_as_written",
                                                      {{"startValue", "7.9"},
                                                       {"endValue", 9},
                                                       {"properties_to_animate", {"p"}},
                                                       {"value_type", "int"},
                                                       {"delay_before_transition", 50}},
                                                      {{10, "7.9"}, {60, 7}, {700, 9}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, ManualDescriptionWaitsForLaunchAndLaunchAddsASet) {
  setClock(0);
  Value entry = {{"startValue", 1},
                 {"endValue", 2},
                 {"properties_to_animate", {"p"}},
                 {"easing", "linear"},
                 {"transition_duration", 100}};
  // Here the description is an object with settings and a list, not a bare array. Until launch
  // even the start value is held back, so the maps are empty.
  auto a = make({{"settings", {{"manually_triggered", true}}}, {"list", {entry}}});
  EXPECT_TRUE(at(*a, 10).empty());
  EXPECT_TRUE(at(*a, 500).empty());
  a->launch();
  EXPECT_EQ(at(*a, 500)["p"], 1);
  EXPECT_EQ(a->animations.size(), 1u);
  // The second launch reads the frame as it is now, so the edit reaches the new set. Both sets
  // drive "p", and at 501 the result is 5 rather than the 1 of the first.
  a->frame["list"][0]["startValue"] = 5;
  a->launch();  // a second set; the later one wins for the same property
  EXPECT_EQ(a->animations.size(), 2u);
  EXPECT_EQ(at(*a, 501)["p"], 5);
}

TEST_F(Tweens, ResetRunsTheFirstTweenAfreshFromTheChangedEntry) {
  setClock(0);
  auto a = make(Value::array({{{"startValue", 0},
                               {"endValue", 10},
                               {"properties_to_animate", {"score"}},
                               {"value_type", "int"},
                               {"easing", "linear"},
                               {"transition_duration", 100}}}));
  at(*a, 1);
  EXPECT_EQ(at(*a, 200)["score"], 10);
  // The finished tween does not see these edits: at 250 it still gives its old end value 10, not
  // the new 30.
  a->frame[0]["startValue"] = 10;
  a->frame[0]["endValue"] = 30;
  EXPECT_EQ(at(*a, 250)["score"], 10);  // no effect without reset
  // Reset replaces the tween rather than adding one, so the count stays at 1. It waits at 250,
  // starts at 251, and at 301 has covered 50 of 100 ms: half way from 10 to 30 is 20.
  a->reset();
  EXPECT_EQ(at(*a, 250)["score"], 10);
  EXPECT_EQ(at(*a, 251)["score"], 10);
  EXPECT_EQ(at(*a, 301)["score"], 20);
  EXPECT_EQ(at(*a, 400)["score"], 30);
  EXPECT_EQ(a->animations.size(), 1u);
}

TEST_F(Tweens, LaterEntryWinsForTheSameProperty) {
  setClock(0);
  // The long delays keep both entries waiting at 5 ms, so the plain start values show which entry
  // wins. Only the shared "p" is overwritten; "q" keeps the value of the first entry.
  auto a =
      make(Value::array({{{"startValue", 1}, {"properties_to_animate", {"p", "q"}}, {"delay_before_transition", 1000}},
                         {{"startValue", 2}, {"properties_to_animate", {"p"}}, {"delay_before_transition", 1000}}}));
  const Value& v = at(*a, 5);
  EXPECT_EQ(v["p"], 2);
  EXPECT_EQ(v["q"], 1);
}

TEST_F(Tweens, InstanceKeepsItsOwnCopyOfTheEntry) {
  setClock(0);
  Value entry = counter({{"nested", {{"a", 1}}}});
  AnimInstance instance(entry, now(), *services_.log, nullptr);
  // Changing a nested value shows that the copy is deep; a shared inner object would read 2 below.
  entry["nested"]["a"] = 2;
  EXPECT_EQ(instance.animation["nested"]["a"], 1);
  // The entry named neither key, so the instance fills the defaults into its own copy.
  EXPECT_EQ(instance.animation["transition_duration"], 500);
  EXPECT_EQ(instance.animation["easing"], "inOutSine");
}

}  // namespace
}  // namespace vantrel::testing
