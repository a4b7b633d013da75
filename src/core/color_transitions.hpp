#pragma once

#include <functional>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"

namespace vantrel {

// Fill-colour transitions driven from the loop's frame event for the whole run.
class ColorTransitions {
 public:
  explicit ColorTransitions(engine::Loop& loop);
  ~ColorTransitions();
  ColorTransitions(const ColorTransitions&) = delete;
  ColorTransitions& operator=(const ColorTransitions&) = delete;

  // Starts now on the loop's clock; the callback runs once, after `timeMs`.
  void transitionColor(engine::Handle<engine::DisplayObject> element, const engine::Color& start,
                       const engine::Color& finish, double timeMs, std::function<void()> callback = {});
  std::size_t active() const { return entries_.size(); }

 private:
  struct Entry {
    engine::Handle<engine::DisplayObject> element;
    engine::Color start;
    engine::Color finish;
    double time;
    double startTime;
    std::function<void()> callback;
  };
  void onFrame(double now);

  engine::Loop& loop_;
  engine::ListenerId listener_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace vantrel
