#include "scenes/quiz/quiz_rules.hpp"

#include <algorithm>
#include <cstdio>

#include "model/round.hpp"

namespace vantrel {

std::string quiz::tenthsText(int deltaTimer) {
  const int left = std::max(0, kTenthTicks - deltaTimer);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d", left / 10, left % 10);
  return text;
}

int answersComboLenght(const Round& round, int playerIndex) {
  int streak = 0;
  for (int q = 1; q <= round.currentQuestion; ++q) {
    const AnswerRecord* record = round.record(playerIndex, q);
    if (!record || !record->answered) continue;
    streak = record->isGood ? streak + 1 : 0;
  }
  return streak;
}

std::optional<int> streakToShow(const Round& round, int playerIndex) {
  const int n = answersComboLenght(round, playerIndex);
  if (n <= 0 || round.currentQuestion - 1 <= 1) return std::nullopt;
  return n;
}

}  // namespace vantrel
