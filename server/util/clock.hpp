#pragma once

#include <atomic>
#include <cstdint>

namespace backend {

// Milliseconds since the Unix epoch; a seam so that expiry rules can be tested.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;
};

class RealClock : public Clock {
 public:
  std::int64_t nowMs() const override;
};

// A clock that only moves when told to; safe to move while requests run.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::int64_t startMs) : now_(startMs) {}
  std::int64_t nowMs() const override { return now_.load(); }
  void set(std::int64_t ms) { now_.store(ms); }
  void advance(std::int64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace backend
