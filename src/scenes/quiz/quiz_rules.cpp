/*
 * Pure calculations for the quiz screen: the countdown text, the centring of a row of labels and
 * the answer streak.
 */
#include "scenes/quiz/quiz_rules.hpp"

#include <algorithm>
#include <cstdio>

#include "model/round.hpp"

namespace vantrel {

std::string quiz::tenthsText(int deltaTimer) {
  // 37 tenths elapsed leave 63, shown as "6.3"; past 100 the text stays at "0.0".
  const int left = std::max(0, kTenthTicks - deltaTimer);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d", left / 10, left % 10);
  return text;
}

std::vector<double> quiz::magicallyCenterRandomStuff(const std::vector<double>& widths, double maxWidth, double start,
                                                     double offset) {
  double total = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) total += widths[i] + (i + 1 < widths.size() ? offset : 0);
  std::vector<double> xs;
  // Widths 40, 12 and 15 with gaps of 4 make 75; in a slot of 107 from -53.5 the edges are -37.5,
  // 6.5 and 22.5.
  double x = start + (maxWidth - total) / 2;
  for (double w : widths) {
    xs.push_back(x);
    x += w + offset;
  }
  return xs;
}

int answersComboLenght(const Round& round, int playerIndex) {
  int streak = 0;
  for (int q = 1; q <= round.currentQuestion; ++q) {
    const AnswerRecord* record = round.record(playerIndex, q);
    // An unanswered question neither adds to the streak nor ends it.
    if (!record || !record->answered) continue;
    streak = record->isGood ? streak + 1 : 0;
  }
  return streak;
}

std::optional<int> streakToShow(const Round& round, int playerIndex) {
  const int n = answersComboLenght(round, playerIndex);
  // After the first answer the round stands at question 2, and 2 - 1 is not above 1.
  if (n <= 0 || round.currentQuestion - 1 <= 1) return std::nullopt;
  return n;
}

}  // namespace vantrel
