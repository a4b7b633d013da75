/*
 * Serves real time from the system's wall clock, which can jump when adjusted.
 */
#include "util/clock.hpp"

#include <chrono>

namespace backend {

std::int64_t RealClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace backend
