/*
 * Turns a countdown that has run out into a fresh period, and backend records into player fields.
 * The player owns the countdown, but it is made, restarted and dropped here. Each restart reads
 * its length from the player's nextLifeIn.
 */
#include "model/lives_keeper.hpp"

#include "engine/core/wall_clock.hpp"
#include "model/player.hpp"
#include "model/take_field.hpp"

namespace vantrel {

LivesKeeper::LivesKeeper(Player& player, engine::Loop& loop, const engine::WallClock& clock, Value& config)
    : player_(player), loop_(loop), clock_(clock), config_(config) {}

std::int64_t LivesKeeper::timeBetweenLifes() const {
  const Value& value = field(config_, "timeBetweenLifes");
  return value.is_number() ? value.get<std::int64_t>() : 300;
}

void LivesKeeper::launchLivesCountdown() {
  player_.livesCountdown = std::make_unique<LivesCountdown>(loop_, clock_, timeBetweenLifes(), clock_.now());
  // Added once the player holds the countdown: onTick ticks at once, and the listener restarts the
  // period through that pointer.
  player_.livesCountdown->onTick([this](const TimeLeft& left, bool stopped) { onLivesTick(left, stopped); });
}

void LivesKeeper::destroyLivesCountdown() {
  if (player_.livesCountdown) player_.livesCountdown->destroy();
  player_.livesCountdown.reset();
}

void LivesKeeper::refreshLivesCountdown() {
  if (!player_.livesCountdown) return;
  const std::int64_t next = player_.nextLifeIn;
  player_.livesCountdown->setTime(next, next == -1 ? -1 : clock_.now());
}

void LivesKeeper::onLivesTick(const TimeLeft& left, bool stopped) {
  if (stopped || left.deltaTime > 0) return;
  Player& p = player_;
  // At 3 lives of 5 a new period starts; at 5 of 5, or at -1 for unlimited lives, the countdown
  // stays run out. The count itself is not raised here.
  if (p.lives > -1 && p.lives < p.maxLives) {
    p.nextLifeIn = timeBetweenLifes();
    p.lastRefresh = clock_.now();
    p.livesCountdown->setTime(p.nextLifeIn, p.lastRefresh);
  }
}

void LivesKeeper::applyLives(const Value& record) {
  // The count goes first because it sets nextLifeIn, which the refresh below turns into the new
  // period.
  applyLivesCount(record);
  takeField(record, "max", player_.maxLives);
  refreshLivesCountdown();
}

void LivesKeeper::applyLivesCount(const Value& record) {
  Player& p = player_;
  takeField(record, "quantity", p.lives);
  const Value& next = field(record, "nextLifeIn");
  if (!next.is_number()) {
    p.nextLifeIn = -1;
    if (p.livesCountdown) p.livesCountdown->stahp();
  } else {
    p.nextLifeIn = next.get<std::int64_t>();
    p.lastRefresh = clock_.now();
    if (const Value& period = field(record, "nextLifeTime"); period.is_number()) {
      // Kept in the config so later periods use it: once 600 arrives, onLivesTick restarts with
      // 600 instead of 300.
      config_["timeBetweenLifes"] = period;
      p.nextLifeTime = period.get<std::int64_t>();
    }
  }
}

}  // namespace vantrel
