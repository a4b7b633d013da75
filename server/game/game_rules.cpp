/*
 * Turns answer times into points, experience into levels and match outcomes into rating changes,
 * by plain arithmetic without any state.
 */
#include "game/game_rules.hpp"

#include <cmath>

namespace backend::game {

double answerSeconds(const Value& time) {
  if (!time.is_number()) return kMaxAnswerSeconds;
  const double seconds = time.get<double>();
  if (!std::isfinite(seconds)) return kMaxAnswerSeconds;
  if (seconds < 0) return 0;
  return seconds > kMaxAnswerSeconds ? kMaxAnswerSeconds : seconds;
}

int answerPoints(double seconds, bool good) {
  if (!good || std::isnan(seconds)) return 0;
  if (seconds < 0) seconds = 0;
  if (seconds > kMaxAnswerSeconds) seconds = kMaxAnswerSeconds;
  // For example, 2.345 s gives 2345 ms, which leaves 7655 hundredths and scores 77 points.
  const long long ms = std::llround(seconds * 1000);
  // 10 points a second is one hundredth of a point a millisecond.
  const long long hundredths = 10000 - ms;
  if (hundredths <= 0) return 0;
  return static_cast<int>((hundredths + 50) / 100);
}

std::int64_t xpForLevel(int level) {
  if (level <= 1) return 0;
  const std::int64_t n = level;
  return 50 * n * (n - 1);
}

int levelForXp(std::int64_t xp) {
  // With 299 experience the level is 2, with 300 it is 3; the search stops at level 1000.
  int level = 1;
  while (level < 1000 && xpForLevel(level + 1) <= xp) ++level;
  return level;
}

int eloChange(int own, int other, double outcome) {
  // Equal ratings expect 0.5, so a win brings 16; at 1000 against 1400 a win brings 29 and a loss
  // costs 3.
  const double expected = 1.0 / (1.0 + std::pow(10.0, (other - own) / 400.0));
  return static_cast<int>(std::lround(kEloK * (outcome - expected)));
}

}  // namespace backend::game
