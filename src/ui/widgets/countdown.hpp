#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"

namespace engine {
class WallClock;
}

namespace vantrel {

// Time left of a period, split for display.
struct TimeLeft {
  std::int64_t deltaTime = 0;                   // seconds; 0 or less once over
  std::string hours;                            // "0" once over
  std::optional<std::string> minutes, seconds;  // two digits; none once over
};

// The time left at wall-clock second now of totalTime seconds started at second
// startTime; hidden: "xx" for every text.
TimeLeft appleWatch(std::int64_t totalTime, std::int64_t startTime, std::int64_t now, bool hidden = false);

// Tells its listeners once a second how much of a period is left.
class Countdown {
 public:
  using Listener = std::function<void(const TimeLeft&, bool stahpMode)>;

  // Ticks on the loop; reads the time left from the wall clock.
  Countdown(engine::Loop& loop, const engine::WallClock& clock, std::int64_t totalTime, std::int64_t startTime);
  ~Countdown();
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;

  // One tick now; the next follows 1000 ms later (a pending one is replaced).
  void update();
  void stahp() { stahpMode_ = true; }
  // startTime -1: a stopped period (stop mode on). Listeners see it at the next tick.
  void setTime(std::int64_t totalTime, std::int64_t startTime);
  void destroy();
  // Adds the listener and ticks at once, restarting the rhythm from now.
  void onTick(Listener listener);

  std::int64_t totalTime() const { return totalTime_; }
  std::int64_t startTime() const { return startTime_; }
  bool stahpMode() const { return stahpMode_; }
  bool stopped = false;  // the owner's flag
  bool tickPending() const;

 private:
  void create();
  void cancelTick();

  engine::Loop& loop_;
  const engine::WallClock& clock_;
  std::int64_t totalTime_ = 0, startTime_ = 0;
  bool stahpMode_ = false;
  std::vector<Listener> events_;
  std::optional<engine::TimerId> countdownTimer_;
  unsigned epoch_ = 0;  // bumped by destroy()
};

}  // namespace vantrel
