#pragma once

#include <cstdint>

#include "util/value.hpp"

namespace backend::game {

// A player's lives at a moment: one comes back every kLifePeriodSeconds up to kMaxLives.
struct Lives {
  int quantity = 0;
  int max = 0;
  std::int64_t periodStartMs = 0;  // start of the life being regenerated, when not full
};

Lives currentLives(const Value& user, std::int64_t nowMs);
// Writes the lives back into the user record.
void storeLives(Value& user, const Lives& lives);
// The record the client reads: quantity, max, nextLifeIn (absent when full), nextLifeTime.
Value livesRecord(const Lives& lives, std::int64_t nowMs);
// Takes one life; false when none is left.
bool takeLife(Lives& lives, std::int64_t nowMs);
void addLife(Lives& lives, std::int64_t nowMs);

}  // namespace backend::game
