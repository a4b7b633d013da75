#include "model/lives_countdown.hpp"

#include <cstdio>

#include "core/services.hpp"
#include "engine/core/wall_clock.hpp"

namespace vantrel {

namespace {
std::string twoDigits(std::int64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(n));
  return text;
}
}  // namespace

LivesCountdown::LivesCountdown(std::int64_t totalSeconds, std::int64_t startTime)
    : total_(totalSeconds), start_(startTime) {
  tick();
}

LivesCountdown::~LivesCountdown() { destroy(); }

TimeLeft LivesCountdown::timeLeft() const {
  TimeLeft left;
  left.deltaTime = total_ - (services().wallClock->now() - start_);
  if (left.deltaTime > 0) {
    left.hours = left.deltaTime / 3600;
    left.minutes = twoDigits(left.deltaTime % 3600 / 60);
    left.seconds = twoDigits(left.deltaTime % 60);
  }
  return left;
}

void LivesCountdown::onTick(Listener listener) {
  listeners_.push_back(std::move(listener));
  tick();
}

void LivesCountdown::setTime(std::int64_t totalSeconds, std::int64_t startTime) {
  total_ = totalSeconds;
  start_ = startTime;
  stopped_ = startTime == -1;
}

void LivesCountdown::destroy() {
  if (timer_ && hasServices() && services().loop) services().loop->cancel(timer_);
  timer_ = 0;
  listeners_.clear();
}

void LivesCountdown::tick() {
  engine::Loop& loop = *services().loop;
  if (timer_) loop.cancel(timer_);
  timer_ = 0;
  // Every listener of one tick sees the same time left, even if one restarts the period.
  const TimeLeft left = timeLeft();
  const bool stopped = stopped_;
  const auto listeners = listeners_;  // a listener may add another
  for (const auto& listener : listeners) listener(left, stopped);
  timer_ = loop.performWithDelay(kTickMs, [this] {
    timer_ = 0;
    tick();
  });
}

}  // namespace vantrel
