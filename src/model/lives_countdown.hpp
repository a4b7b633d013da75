#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/loop.hpp"

namespace engine {
class WallClock;
}

namespace vantrel {

// The time left of one period, as a tick reports it.
struct TimeLeft {
  std::int64_t deltaTime = 0;  // seconds; 0 or below once the period has run out
  std::int64_t hours = 0;
  std::optional<std::string> minutes;  // two digits while time is left
  std::optional<std::string> seconds;
};

// A one-second ticker of the time left of a period, on the loop's clock.
// Listeners are dropped all together (destroy), or one by one by their owner.
class LivesCountdown {
 public:
  using Listener = std::function<void(const TimeLeft&, bool stopped)>;
  static constexpr double kTickMs = 1000;

  // Ticks on the loop; the time left is read from the wall clock. Both outlive the countdown.
  LivesCountdown(engine::Loop& loop, const engine::WallClock& clock, std::int64_t totalSeconds, std::int64_t startTime);
  ~LivesCountdown();
  LivesCountdown(const LivesCountdown&) = delete;
  LivesCountdown& operator=(const LivesCountdown&) = delete;

  using ListenerId = std::uint64_t;
  // Adds a listener, then ticks at once (the pending tick is replaced).
  ListenerId onTick(Listener listener);
  // A listener whose owner goes away; unknown ids change nothing.
  void removeListener(ListenerId id);
  std::size_t listenerCount() const { return listeners_.size(); }
  void stahp() { stopped_ = true; }
  // A start of -1 stops the countdown; any other start runs it.
  void setTime(std::int64_t totalSeconds, std::int64_t startTime);
  void destroy();

  bool stopped() const { return stopped_; }
  TimeLeft timeLeft() const;

 private:
  void tick();

  engine::Loop& loop_;
  const engine::WallClock& clock_;
  std::int64_t total_;
  std::int64_t start_;
  bool stopped_ = false;
  engine::TimerId timer_ = 0;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace vantrel
