#pragma once

#include "core/enums.hpp"

namespace vantrel {

constexpr double kMaxAnswerSeconds = 10;

// The answer time as recorded: at most 10 s, never below 0 (an unreadable time counts as the limit).
double clampAnswerTime(double seconds);

// Points of an answer: a right one scores 100 - 10 x seconds, rounded half up, never
// below 0; anything else 0. Worked in whole milliseconds, so that 2.35 s gives 77
// whatever binary floating point makes of 10 x 2.35.
long long answerPoints(double seconds, Status status);

}  // namespace vantrel
