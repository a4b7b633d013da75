/*
 * Sends raw touches through a TouchInput and checks which listeners hear them, in what order and
 * with what data. A touch goes to the frontmost object hit, up through its parents, on to what
 * lies beneath and last to the stage, until a listener returns true. The tests read that path from
 * the shared log and the details from the recorded events. Others disturb the path midway by
 * throwing, by removing objects or by starting a touch twice.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "input_fixture.hpp"

namespace engine::test {
namespace {

using Log = std::vector<std::string>;

using TouchDispatch = OverlapScene;

TEST_F(TouchDispatch, EventsCarryPositionStartIdTimeAndTarget) {
  recordTouches(*button);
  at(1000);
  input.touch("began", 40, 45, 3);
  at(1016);
  input.touch("moved", 42, 49, 3);
  at(1032);
  input.touch("ended", 44, 50, 3);
  ASSERT_EQ(events.size(), 3u);
  // The move is the event in which position and start differ, so mixing the two up would show
  // here.
  const TouchEvent& moved = events[1];
  EXPECT_EQ(moved.phase, "moved");
  EXPECT_EQ(moved.x, 42);
  EXPECT_EQ(moved.y, 49);
  EXPECT_EQ(moved.xStart, 40);
  EXPECT_EQ(moved.yStart, 45);
  EXPECT_EQ(moved.id, 3);
  EXPECT_EQ(moved.time, 1016);
  EXPECT_EQ(moved.target, button.get());
  EXPECT_EQ(events[2].phase, "ended");
  EXPECT_EQ(events[2].time, 1032);
}

struct ConsumeCase {
  const char* consumer;  // "" for none
  Log expected;
};

TEST_F(TouchDispatch, GoesUpToTheParentsThenBeneathThenToTheStageUntilConsumed) {
  const ConsumeCase cases[] = {
      {"", {"button:began", "panel:began", "beneath:began", "stage:began"}},
      {"button", {"button:began"}},
      {"panel", {"button:began", "panel:began"}},
      {"beneath", {"button:began", "panel:began", "beneath:began"}},
  };
  int finger = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("consumer: ") + c.consumer);
    const std::shared_ptr<DisplayObject> all[] = {button, panel, beneath, stage};
    std::vector<ListenerId> ids;
    // Only the object whose name equals the consumer returns true; the empty string matches none
    // of the four, so that case runs the full path.
    for (const auto& o : all) ids.push_back(recordTouches(*o, o->name == c.consumer));
    log.clear();
    // The touches are never ended, so each case needs a new finger. Reusing an id would first
    // cancel the live touch and put cancelled entries in the log.
    input.touch("began", 50, 50, ++finger);
    EXPECT_EQ(log, c.expected);
    // Without this the next case would run with two sets of listeners and log entries twice.
    for (std::size_t i = 0; i < ids.size(); ++i) all[i]->removeListener(ids[i]);
  }
}

TEST_F(TouchDispatch, ObjectsBesideTheHitGetNothingAndEmptySpaceReachesTheStage) {
  auto aside = square(*stage, "aside", 400, 400);
  recordTouches(*aside);
  recordTouches(*stage);
  // The point misses aside, which covers 350..450, as well as button and beneath, which end at 100
  // and 110.
  input.touch("began", 300, 50);
  EXPECT_EQ(log, (Log{"stage:began"}));
}

TEST_F(TouchDispatch, ListenersOfOneObjectRunInOrderAndTheFirstConsumerStopsTheRest) {
  button->addTouchListener([this](const TouchEvent&) {
    log.push_back("first");
    return false;
  });
  button->addTouchListener([this](const TouchEvent&) {
    log.push_back("second");
    // Consuming ends the walk at once, for the third listener of this object and for the panel
    // above it.
    return true;
  });
  button->addTouchListener([this](const TouchEvent&) {
    log.push_back("third");
    return false;
  });
  recordTouches(*panel);
  input.touch("began", 50, 50);
  EXPECT_EQ(log, (Log{"first", "second"}));
}

TEST_F(TouchDispatch, AParentOfSeveralHitObjectsHearsOnce) {
  // Inserted after the button, so it lies in front. The panel is heard straight after its first
  // hit child and is not repeated when the button's turn comes.
  auto second = square(*panel, "second", 55, 55);
  recordTouches(*second);
  recordTouches(*button);
  recordTouches(*panel);
  input.touch("began", 50, 50);
  EXPECT_EQ(log, (Log{"second:began", "panel:began", "button:began"}));
}

TEST_F(TouchDispatch, AThrowingListenerBecomesTheErrorEventAndTheTouchGoesOn) {
  std::vector<ErrorEvent> errors;
  loop.unhandledError.add([&](const ErrorEvent& e) {
    errors.push_back(e);
    return false;
  });
  // A listener that throws counts as not having consumed the touch, so the panel still hears it.
  button->addTouchListener([](const TouchEvent&) -> bool { throw std::runtime_error("broken button"); });
  recordTouches(*panel);
  input.touch("began", 50, 50);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "broken button");
  EXPECT_EQ(log, (Log{"panel:began"}));
}

TEST_F(TouchDispatch, RemovalDuringDispatchIsSkippedSafely) {
  // Hold only handles: the tree is the sole owner, so a removal frees for real
  // and a stale pointer would show under the address sanitizer.
  const Handle<DisplayObject> buttonHandle{button}, beneathHandle{beneath}, panelHandle{panel};
  button->addTouchListener([this](const TouchEvent&) {
    log.push_back("button");
    beneath->removeSelf();
    beneath.reset();
    panel->removeSelf();  // takes the button, whose own next listener must not run
    panel.reset();
    // This drops the last reference the fixture holds to the button while the button's own
    // listener is still running.
    button.reset();
    return false;
  });
  button->addTouchListener([this](const TouchEvent&) {
    log.push_back("button again");
    return false;
  });
  panel->addTouchListener([this](const TouchEvent&) {
    log.push_back("panel");
    return false;
  });
  beneath->addTouchListener([this](const TouchEvent&) {
    log.push_back("beneath");
    return false;
  });
  recordTouches(*stage);
  input.touch("began", 50, 50);
  EXPECT_EQ(log, (Log{"button", "stage:began"}));
  // Empty handles show that the dispatch kept no object alive once it had returned.
  EXPECT_FALSE(buttonHandle);
  EXPECT_FALSE(panelHandle);
  EXPECT_FALSE(beneathHandle);
  input.touch("ended", 50, 50);  // nothing left to reach, nothing to crash on
}

TEST_F(TouchDispatch, MovesAndEndsOfATouchThatNeverBeganAreIgnored) {
  recordTouches(*button);
  input.touch("moved", 50, 50);
  input.touch("ended", 50, 50);
  // An unknown phase is ignored in the same way as a move without a start.
  input.touch("sideways", 50, 50);
  EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatch, ABeganOnALiveTouchCancelsTheOldOneFirst) {
  recordTouches(*button, true);
  input.touch("began", 50, 50);
  input.touch("moved", 55, 55);
  input.touch("began", 20, 20);
  EXPECT_EQ(log, (Log{"button:began", "button:moved", "button:cancelled", "button:began"}));
  // The cancellation reports the last known position, 55 from the move, not the 20 of the new
  // press, which starts afresh with its own xStart.
  EXPECT_EQ(events[2].x, 55);
  EXPECT_EQ(events[3].xStart, 20);
}

}  // namespace
}  // namespace engine::test
