/*
 * Runs one frame at a time: posted functions, due timers, the stage before the listeners, the
 * frame listeners, then the stage after them. Callbacks go through guard, which turns an exception
 * into an error event or a line on stderr, so one failing callback does not stop the rest of the
 * frame. The clock is read once per frame, and timers, stages and listeners share that time.
 */
#include "engine/core/loop.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace engine {

Loop::Loop(const Clock& clock) : clock_(clock) {}

TimerId Loop::performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn, int iterations) {
  const TimerId id = ++lastTimer_;
  const double delay = std::max(0.0, delayMs);
  timers_.emplace(id, Timer{now() + delay, delay, iterations, 0, frame_, std::move(fn)});
  return id;
}

TimerId Loop::performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
  return performWithDelay(
      delayMs, [fn = std::move(fn)](const TimerEvent&) { fn(); }, iterations);
}

bool Loop::cancel(TimerId id) { return timers_.erase(id) > 0; }

ListenerId Loop::addFrameListener(std::function<void(const FrameEvent&)> fn) {
  const ListenerId id = ++lastFrameListener_;
  frameListeners_.emplace(id, std::move(fn));
  return id;
}

bool Loop::removeFrameListener(ListenerId id) { return frameListeners_.erase(id) > 0; }

void Loop::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void Loop::setFrameStages(std::function<void(double)> beforeListeners, std::function<void(double)> afterListeners) {
  beforeListeners_ = std::move(beforeListeners);
  afterListeners_ = std::move(afterListeners);
}

void Loop::fireTimers(double t) {
  // Collect first: timers made by a callback wait for a later frame.
  std::vector<std::pair<double, TimerId>> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= t && timer.createdFrame < frame_) due.emplace_back(timer.due, id);
  }
  // Orders by due time and then by id, so timers due at the same moment fire in the order they
  // were made.
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled by an earlier callback
    Timer& timer = it->second;
    const int count = ++timer.count;
    // With zero or negative iterations this is never true, and the timer repeats until it is
    // cancelled.
    const bool last = timer.iterations > 0 && count >= timer.iterations;
    // The callback runs from a local function because it may cancel its own timer, which would
    // destroy the stored one while it is still running.
    auto fn = last ? std::move(timer.fn) : timer.fn;
    // A repeating timer with delay 100, due at 200, is next due at 300 if it fires at 250. If it
    // fires only at 450, it is next due just after 450, so missed turns are not made up.
    if (last) {
      timers_.erase(it);
    } else {
      // Stays on its own schedule, but fires at most once a frame.
      timer.due = std::max(timer.due + timer.delay, t + 1e-9);
    }
    const TimerEvent event{id, count};
    guard([&] { fn(event); }, "timer");
  }
}

void Loop::runFrame() {
  // Raised before any callback runs, so a timer made between frames can fire in this frame, while
  // one made by posted work below cannot.
  ++frame_;
  const double t = now();
  // Work posted during this turn runs on the next one.
  std::deque<std::function<void()>> posted;
  posted.swap(posted_);
  for (auto& fn : posted) guard(fn, "posted");

  fireTimers(t);
  if (beforeListeners_) guard([&] { beforeListeners_(t); }, "frame");
  const FrameEvent event{t, frame_};
  // Listeners may add or remove others while running, so the loop walks a copy. The lookup below
  // skips those removed earlier in this frame, and added ones start with the next frame.
  const auto listeners = frameListeners_;
  for (const auto& [id, fn] : listeners) {
    if (frameListeners_.count(id)) guard([&] { fn(event); }, "enterFrame");
  }
  if (afterListeners_) guard([&] { afterListeners_(t); }, "render");
}

void Loop::guard(const std::function<void()>& fn, const char* where) {
  std::string message;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown exception";
  }
  const ErrorEvent event{message, where};
  if (unhandledError.empty()) {
    std::fprintf(stderr, "unhandled error in %s: %s\n", where, message.c_str());
    return;
  }
  // A listener that throws must not recurse into itself.
  unhandledError.emit(event, [](const std::function<void()>& call) {
    try {
      call();
    } catch (...) {
    }
  });
}

bool Loop::emitSystem(const std::string& type) {
  return systemEvents.emit(SystemEvent{type}, [this](const std::function<void()>& call) { guard(call, "system"); });
}

bool Loop::emitKey(const std::string& keyName, const std::string& phase) {
  return keyEvents.emit(KeyEvent{keyName, phase}, [this](const std::function<void()>& call) { guard(call, "key"); });
}

}  // namespace engine
