#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/value.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

class Log;
class TextSource;

// One value tween of a layout's `animations` entry, on the loop's millisecond clock.
class AnimInstance {
 public:
  // now: the loop's time at creation, from which the delay counts. Text results
  // look #{keys} without a value up in the texts.
  AnimInstance(const Value& entry, double now, Log& log, const TextSource* texts);

  // Advances the tween and answers its current value (null: none yet).
  const Value& update(double now);
  void startAnimation(double now);
  void finishAnimation();
  void sendResult(const Value& value);
  void animate(double now);
  void prepareAnimation();

  Value frame;      // the entry as given
  Value animation;  // defaults overlaid with the entry
  bool started = false;
  double createTime = 0;
  double start = 0;
  Value result;  // before the start: the entry's startValue as written

 private:
  double delay() const;
  double duration() const;

  Log& log_;
  const TextSource* texts_;
};

// The tweens of one element: every update hands the animated values, by
// property name, to the callback.
class Animator {
 public:
  using Callback = std::function<void(const Value& values)>;

  // Tweens are built at once unless settings.manually_triggered is set; their
  // delays count from the loop's time when they are built.
  Animator(const engine::Loop& loop, Log& log, const TextSource* texts, Value frame, Callback callback);

  void reset();
  void launch();
  void update(double now);
  void prepareAnimation();

  Value frame;  // the description; change entries, then reset()
  Callback animationCallback;
  std::vector<std::unique_ptr<AnimInstance>> animations;

 private:
  const engine::Loop& loop_;
  Log& log_;
  const TextSource* texts_;
};

}  // namespace vantrel
