#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/events.hpp"
#include "engine/core/signal.hpp"

namespace engine {

using TimerId = std::uint64_t;

struct TimerEvent {
  TimerId id = 0;
  int count = 0;  // how many times this timer has fired, this one included
};

// The single-threaded run loop: frames, timers, posted work and runtime events.
// Every callback runs inside guard(): an escaping exception becomes an
// ErrorEvent on `unhandledError` and the loop goes on.
class Loop {
 public:
  static constexpr double kFramesPerSecond = 60.0;
  static constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

  explicit Loop(const Clock& clock);

  // The loop's millisecond clock.
  double now() const { return clock_.nowMs(); }
  long frameCount() const { return frame_; }

  // iterations: 1 for a one-shot, 0 or below for forever. A timer never fires
  // in the frame that made it; due timers fire in due order, then creation order.
  TimerId performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn, int iterations = 1);
  TimerId performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);
  bool cancel(TimerId id);
  bool isActive(TimerId id) const { return timers_.count(id) > 0; }

  ListenerId addFrameListener(std::function<void(const FrameEvent&)> fn);
  bool removeFrameListener(ListenerId id);

  // Runs fn on a later turn of the loop (never inside the caller).
  void post(std::function<void()> fn);

  // Work the loop runs after timers and frame listeners each frame (transitions, rendering).
  void setFrameStages(std::function<void(double now)> beforeListeners, std::function<void(double now)> afterListeners);

  // One frame at the clock's current time: posted work, timers, frame listeners.
  void runFrame();

  void guard(const std::function<void()>& fn, const char* where = "callback");

  Signal<SystemEvent> systemEvents;
  Signal<KeyEvent> keyEvents;
  Signal<ErrorEvent> unhandledError;

  bool emitSystem(const std::string& type);
  bool emitKey(const std::string& keyName, const std::string& phase);

  // Asked by the app (exit request); the run loop stops at the end of the frame.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  struct Timer {
    double due;
    double delay;
    int iterations;
    int count;
    long createdFrame;
    std::function<void(const TimerEvent&)> fn;
  };

  void fireTimers(double now);

  const Clock& clock_;
  std::map<TimerId, Timer> timers_;
  TimerId lastTimer_ = 0;
  std::map<ListenerId, std::function<void(const FrameEvent&)>> frameListeners_;
  ListenerId lastFrameListener_ = 0;
  std::deque<std::function<void()>> posted_;
  std::function<void(double)> beforeListeners_;
  std::function<void(double)> afterListeners_;
  long frame_ = 0;
  bool quitRequested_ = false;
};

}  // namespace engine
