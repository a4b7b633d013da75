#pragma once

#include <chrono>

namespace engine {

// Milliseconds since the clock was made; the loop reads time only through this.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double nowMs() const = 0;
};

class RealClock final : public Clock {
 public:
  double nowMs() const override;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Time moves only when told to: tests and headless runs.
class VirtualClock final : public Clock {
 public:
  double nowMs() const override { return now_; }
  void set(double ms) { now_ = ms; }

 private:
  double now_ = 0;
};

}  // namespace engine
