#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/anim/easing.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"

namespace engine {

using TransitionId = std::uint64_t;

struct TransitionParams {
  double time = 500;  // ms
  double delay = 0;   // ms
  EasingFunction easing = easing::linear;
  std::function<void()> onComplete;
  // Target values of numeric properties (any name DisplayObject::setProperty knows).
  std::map<std::string, double> properties;
};

// Property transitions on display objects, advanced once a frame. A target
// that is removed drops its transitions silently (no onComplete).
class Transitions {
 public:
  explicit Transitions(Loop& loop);

  // time 0 (and no delay) applies the end values at once and calls onComplete on a later turn.
  TransitionId to(const std::shared_ptr<DisplayObject>& target, TransitionParams params);
  // Start values given, the object jumps there and moves to its current values.
  TransitionId from(const std::shared_ptr<DisplayObject>& target, TransitionParams params);
  bool cancel(TransitionId id);
  void cancel(const DisplayObject* target);
  void cancelAll();
  std::size_t activeCount() const { return active_.size(); }

  // Called by the app once a frame, before the frame listeners.
  void update(double now);

 private:
  struct Active {
    Handle<DisplayObject> target;
    const DisplayObject* identity;  // compared by cancel(target), never dereferenced
    double start;                   // loop time the transition starts (after its delay)
    double time;
    EasingFunction easing;
    std::function<void()> onComplete;
    std::map<std::string, double> targets;                    // end values asked for
    std::map<std::string, std::pair<double, double>> values;  // from, to once started
    bool started;
  };
  // A finished time-0 transition whose onComplete waits for a later loop turn.
  struct Pending {
    Handle<DisplayObject> target;
    const DisplayObject* identity;
    std::function<void()> onComplete;
  };

  // fixed: the from/to values are known already (from()); otherwise they are
  // read from the target when the transition starts.
  TransitionId add(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                   std::map<std::string, std::pair<double, double>> fixedValues, bool fixed);
  void completeLater(TransitionId id, Pending pending);

  Loop& loop_;
  std::map<TransitionId, Active> active_;
  // Shared with posted callbacks, which may run after this object is gone.
  std::shared_ptr<std::map<TransitionId, Pending>> pending_ = std::make_shared<std::map<TransitionId, Pending>>();
  TransitionId last_ = 0;
};

}  // namespace engine
