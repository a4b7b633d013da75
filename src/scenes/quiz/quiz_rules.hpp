#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

class Round;

namespace quiz {

constexpr double kAnimMs = 400;                                  // rows popping in and out; set-up to start
constexpr double kAnswerWindowMs = 10000;                        // from the start to the time-out
constexpr double kQuestionWindowMs = kAnswerWindowMs + kAnimMs;  // from the set-up (or a rewind's end)
constexpr double kAnswerPauseMs = 1500;                          // from a close to the outro
constexpr double kTenthMs = 100;
constexpr int kTenthTicks = 100;
constexpr double kRewindMs = 500;
constexpr double kDoubleChanceShrinkDelayMs = 400;
constexpr int kStars = 5;
constexpr int kTimeOutRow = 12;  // any row of 10 or more stands for no row
constexpr double kCellPulseMs = 150;
constexpr double kCellPulseScale = 1.2;
constexpr double kStreakFadeMs = 100;
constexpr double kStreakGrowMs = 200;
constexpr double kStreakShownMs = 1450;
constexpr double kStreakHideMs = 70;
constexpr double kDoubleChancePulseMs = 150;
constexpr double kDoubleChancePulseScale = 1.1;
constexpr double kRewindPulseMs = 50;
constexpr double kRewindPulseScale = 1.1;
// A joker's label row (title, coin, price) in its slot, before the layout scale.
constexpr double kLabelRowWidth = 107;
constexpr double kLabelRowStart = -53.5;
constexpr double kLabelRowGap = 4;

// The countdown text for the tenths elapsed: "9.9" down to "0.0", never below.
std::string tenthsText(int deltaTimer);

// The left edges of objects laid side by side, `offset` apart, the row centred in
// the `maxWidth` slot that begins at `start`.
std::vector<double> magicallyCenterRandomStuff(const std::vector<double>& widths, double maxWidth, double start,
                                               double offset);

}  // namespace quiz

// Right answers of the side in a row, counted from the first question up to the
// round's current one; a wrong or timed-out answer starts again from 0.
int answersComboLenght(const Round& round, int playerIndex);

// The streak shown after an answer: nothing after the round's first answer or
// without a streak, else its length.
std::optional<int> streakToShow(const Round& round, int playerIndex);

}  // namespace vantrel
