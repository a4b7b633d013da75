#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/shapes.hpp"
#include "engine/input/touch_input.hpp"

namespace engine::test {

// A stage with touch input on a virtual clock, and listeners that write
// "name:phase" (touches) or "name:tap" into one log.
class InputTest : public ::testing::Test {
 public:
  // A square of side `size` centred on (x, y) in its parent.
  static std::shared_ptr<Rect> square(Group& parent, const std::string& name, double x, double y, double size = 100) {
    auto rect = Rect::create(size, size);
    rect->name = name;
    rect->x = x;
    rect->y = y;
    parent.insert(rect);
    return rect;
  }
  static std::shared_ptr<Group> group(Group& parent, const std::string& name) {
    auto g = Group::create();
    g->name = name;
    parent.insert(g);
    return g;
  }

 protected:
  ListenerId recordTouches(DisplayObject& object, bool consume = false) {
    return object.addTouchListener([this, name = object.name, consume](const TouchEvent& e) {
      log.push_back(name + ":" + e.phase);
      events.push_back(e);
      return consume;
    });
  }
  ListenerId recordTaps(DisplayObject& object, bool consume = false) {
    return object.addTapListener([this, name = object.name, consume](const TapEvent&) {
      log.push_back(name + ":tap");
      return consume;
    });
  }
  void at(double ms) { clock.set(ms); }

  VirtualClock clock;
  Loop loop{clock};
  std::shared_ptr<Group> stage = [] {
    auto s = Group::createStage();
    s->name = "stage";
    return s;
  }();
  TouchInput input{loop, *stage};
  std::vector<std::string> log;
  std::vector<TouchEvent> events;
};

// stage > [beneath, panel > [button]]: button and beneath overlap at (50, 50).
class OverlapScene : public InputTest {
 protected:
  OverlapScene() {
    beneath = square(*stage, "beneath", 60, 60);
    panel = group(*stage, "panel");
    button = square(*panel, "button", 50, 50);
  }
  std::shared_ptr<Rect> beneath;
  std::shared_ptr<Group> panel;
  std::shared_ptr<Rect> button;
};

}  // namespace engine::test
