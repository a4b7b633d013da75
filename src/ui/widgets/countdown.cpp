/*
 * Turns the seconds left of a period into display texts and passes them to listeners once a
 * second. Each update() works the time out afresh from the wall clock, so late ticks add up to no
 * drift, then calls the listeners and books the next update on the loop. destroy() breaks that
 * chain and empties the list, after which onTick() can start a new one.
 */
#include "ui/widgets/countdown.hpp"

#include "engine/core/wall_clock.hpp"

namespace vantrel {

namespace {

std::string twoDigits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

TimeLeft appleWatch(std::int64_t totalTime, std::int64_t startTime, std::int64_t now, bool hidden) {
  TimeLeft t;
  t.deltaTime = totalTime - (now - startTime);
  if (t.deltaTime > 0) {
    const std::int64_t hours = t.deltaTime / 3600;
    // With 3725 seconds left, hours is 1 and rest is 125, which gives "1", "02" and "05".
    const std::int64_t rest = t.deltaTime - hours * 3600;
    t.hours = std::to_string(hours);
    t.minutes = twoDigits(rest / 60);
    t.seconds = twoDigits(rest % 60);
  } else {
    t.hours = "0";
  }
  if (hidden) {
    t.hours = "xx";
    t.minutes = "xx";
    t.seconds = "xx";
  }
  return t;
}

Countdown::Countdown(engine::Loop& loop, const engine::WallClock& clock, std::int64_t totalTime, std::int64_t startTime)
    : loop_(loop), clock_(clock), totalTime_(totalTime), startTime_(startTime) {
  create();
}

// The pending timer holds a bare this, so it must be cancelled before the object goes; the loop
// has to outlive it.
Countdown::~Countdown() { cancelTick(); }

void Countdown::create() {
  stahpMode_ = false;
  stopped = false;
  events_.clear();
}

bool Countdown::tickPending() const { return countdownTimer_ && loop_.isActive(*countdownTimer_); }

void Countdown::cancelTick() {
  if (countdownTimer_) loop_.cancel(*countdownTimer_);
  countdownTimer_.reset();
}

void Countdown::update() {
  // One chain of ticks only: a second one could never be stopped by destroy().
  cancelTick();
  const TimeLeft left = appleWatch(totalTime_, startTime_, clock_.now());
  const auto listeners = events_;  // a listener may register or destroy
  const bool mode = stahpMode_;
  const unsigned epoch = epoch_;
  for (const auto& l : listeners) l(left, mode);
  // Booking a tick here after a listener's destroy() would revive the chain, and after its
  // update() or onTick() would start a second one.
  if (epoch != epoch_ || countdownTimer_) return;  // destroyed or restarted meanwhile
  countdownTimer_ = loop_.performWithDelay(1000, [this] { update(); });
}

void Countdown::setTime(std::int64_t totalTime, std::int64_t startTime) {
  totalTime_ = totalTime;
  startTime_ = startTime;
  stahpMode_ = startTime == -1;
}

void Countdown::destroy() {
  ++epoch_;
  events_.clear();
  cancelTick();
  create();
}

void Countdown::onTick(Listener listener) {
  events_.push_back(std::move(listener));
  cancelTick();
  update();
}

}  // namespace vantrel
