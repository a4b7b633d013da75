/*
 * Measures elapsed milliseconds on a steady clock, unaffected by system time changes.
 */
#include "engine/core/clock.hpp"

namespace engine {

double RealClock::nowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace engine
