#include "model/scoring.hpp"

#include <cmath>

namespace vantrel {

double clampAnswerTime(double seconds) {
  if (!std::isfinite(seconds)) return kMaxAnswerSeconds;
  if (seconds < 0) return 0;
  return seconds > kMaxAnswerSeconds ? kMaxAnswerSeconds : seconds;
}

long long answerPoints(double seconds, Status status) {
  if (status != Status::SUCCESS) return 0;
  if (std::isnan(seconds)) return 0;
  if (seconds < 0) seconds = 0;
  if (seconds >= 1e6) return 0;
  const long long ms = std::llround(seconds * 1000);
  // 10 points a second is one hundredth of a point a millisecond.
  const long long hundredths = 10000 - ms;
  if (hundredths <= 0) return 0;
  return (hundredths + 50) / 100;
}

}  // namespace vantrel
