/*
 * Derives a player's lives from a stored count and a start time, so no timer has to run.
 * `currentLives` comes first, `takeLife` or `addLife` then work on its result, and `storeLives`
 * puts it back into the user record, which the caller still has to save.
 */
#include "game/lives.hpp"

#include <algorithm>

#include "game/game_records.hpp"
#include "game/game_rules.hpp"

namespace backend::game {

namespace {
constexpr std::int64_t kPeriodMs = kLifePeriodSeconds * 1000;
}

Lives currentLives(const Value& user, std::int64_t nowMs) {
  Lives lives;
  lives.max = kMaxLives;
  lives.quantity = std::clamp(intField(user, "lives", kMaxLives), 0, kMaxLives);
  lives.periodStartMs = user.value("_livesAt", nowMs);
  // At full lives no waiting time builds up.
  if (lives.quantity >= lives.max) {
    lives.periodStartMs = nowMs;
    return lives;
  }
  // A clock set back never takes lives away.
  const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - lives.periodStartMs);
  // With 2 lives and 700 s gone by, two periods of 300 s give 4 lives, and the start moves on by
  // 600 s so that the other 100 s still count.
  const std::int64_t gained = elapsed / kPeriodMs;
  if (gained >= lives.max - lives.quantity) {
    lives.quantity = lives.max;
    lives.periodStartMs = nowMs;
  } else {
    lives.quantity += static_cast<int>(gained);
    lives.periodStartMs += gained * kPeriodMs;
  }
  return lives;
}

void storeLives(Value& user, const Lives& lives) {
  user["lives"] = lives.quantity;
  user["_livesAt"] = lives.periodStartMs;
}

Value livesRecord(const Lives& lives, std::int64_t nowMs) {
  Value record{{"quantity", lives.quantity}, {"max", lives.max}, {"nextLifeTime", kLifePeriodSeconds}};
  if (lives.quantity < lives.max) {
    const std::int64_t leftMs = std::max<std::int64_t>(0, lives.periodStartMs + kPeriodMs - nowMs);
    // Rounded up, so 1 ms left shows as 1 second and 0 means the life is due.
    record["nextLifeIn"] = (leftMs + 999) / 1000;
  }
  return record;
}

bool takeLife(Lives& lives, std::int64_t nowMs) {
  if (lives.quantity <= 0) return false;
  // Regeneration starts when the first life is spent from full.
  if (lives.quantity >= lives.max) lives.periodStartMs = nowMs;
  --lives.quantity;
  return true;
}

void addLife(Lives& lives, std::int64_t nowMs) {
  if (lives.quantity >= lives.max) return;
  ++lives.quantity;
  if (lives.quantity >= lives.max) lives.periodStartMs = nowMs;
}

}  // namespace backend::game
