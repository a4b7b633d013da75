#pragma once

#include <cstdint>

#include "core/value.hpp"
#include "model/lives_countdown.hpp"

namespace engine {
class Loop;
class WallClock;
}  // namespace engine

namespace vantrel {

class Player;

// The player's lives over time: builds and drives its countdown of the next life and
// copies the backend's lives records. The counts stay fields of the player.
class LivesKeeper {
 public:
  // config: its `timeBetweenLifes` is the period in force; the backend's period replaces it.
  LivesKeeper(Player& player, engine::Loop& loop, const engine::WallClock& clock, Value& config);

  // Builds the countdown, with the keeper's listener first: a period from now.
  void launchLivesCountdown();
  // Stops the countdown and drops every listener; the player has none until the next launch.
  void destroyLivesCountdown();
  // A period of the player's nextLifeIn from now, or stop mode when no life is pending (-1).
  void refreshLivesCountdown();
  // Copies the backend's lives record {quantity, max, nextLifeIn, nextLifeTime}.
  void applyLives(const Value& record);
  // The count and the pending life of a record, leaving the maximum and the countdown alone.
  void applyLivesCount(const Value& record);

  // Seconds per life in force: config `timeBetweenLifes`, 300 without it.
  std::int64_t timeBetweenLifes() const;

 private:
  void onLivesTick(const TimeLeft& left, bool stopped);

  Player& player_;
  engine::Loop& loop_;
  const engine::WallClock& clock_;
  Value& config_;
};

}  // namespace vantrel
