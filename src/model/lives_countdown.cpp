/*
 * Counts a period down against the wall clock and reports to listeners through a one-shot loop
 * timer that each tick arms again. The time left is worked out from the start and the total
 * instead of being decremented, so late ticks add up to no drift. Stopping only changes the flag
 * handed to the listeners; the ticks themselves go on.
 */
#include "model/lives_countdown.hpp"

#include <cstdio>

#include "engine/core/wall_clock.hpp"

namespace vantrel {

namespace {
std::string twoDigits(std::int64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(n));
  return text;
}
}  // namespace

LivesCountdown::LivesCountdown(engine::Loop& loop, const engine::WallClock& clock, std::int64_t totalSeconds,
                               std::int64_t startTime)
    : loop_(loop), clock_(clock), total_(totalSeconds), start_(startTime) {
  tick();
}

LivesCountdown::~LivesCountdown() { destroy(); }

TimeLeft LivesCountdown::timeLeft() const {
  TimeLeft left;
  // With a total of 300 started at 1000, a clock at 1075 leaves 225: 0 hours, minutes "03",
  // seconds "45".
  left.deltaTime = total_ - (clock_.now() - start_);
  if (left.deltaTime > 0) {
    left.hours = left.deltaTime / 3600;
    left.minutes = twoDigits(left.deltaTime % 3600 / 60);
    left.seconds = twoDigits(left.deltaTime % 60);
  }
  return left;
}

LivesCountdown::ListenerId LivesCountdown::onTick(Listener listener) {
  const ListenerId id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  tick();
  return id;
}

void LivesCountdown::removeListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void LivesCountdown::setTime(std::int64_t totalSeconds, std::int64_t startTime) {
  total_ = totalSeconds;
  start_ = startTime;
  stopped_ = startTime == -1;
}

void LivesCountdown::destroy() {
  if (timer_) loop_.cancel(timer_);
  timer_ = 0;
  listeners_.clear();
}

void LivesCountdown::tick() {
  if (timer_) loop_.cancel(timer_);
  timer_ = 0;
  // Every listener of one tick sees the same time left, even if one restarts the period.
  const TimeLeft left = timeLeft();
  const bool stopped = stopped_;
  const auto listeners = listeners_;  // a listener may add another
  for (const auto& [id, listener] : listeners) listener(left, stopped);
  timer_ = loop_.performWithDelay(kTickMs, [this] {
    // This timer has fired, so its id is cleared first; tick would otherwise cancel a spent one.
    timer_ = 0;
    tick();
  });
}

}  // namespace vantrel
