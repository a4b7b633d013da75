#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace engine {
class WallClock;
}

namespace vantrel {

class Game;
class LivesKeeper;
class LocalStorage;
class Log;
class Player;
class PlayerSocial;
class ServerAPI;

// What the backend knows of the player, brought in: the state refresh and the merges
// of matches and friends that keep the objects screens hold; match creation and the
// push token.
class PlayerRefresh {
 public:
  // The pieces the state reaches: the lives, the social client (friends who play), the
  // settings store (joker prices, rate thresholds; may be null), config (match expiry).
  struct Parts {
    LivesKeeper& lives;
    PlayerSocial& social;
    ServerAPI* backend = nullptr;
    LocalStorage* settings = nullptr;
    Value& config;
    const engine::WallClock& clock;
    Log& log;
    std::function<void()> forceUpdate;  // nothing happens without one
  };
  PlayerRefresh(Player& player, Parts parts);

  // Sends "player/state" and applies it; the resolver succeeds with no value or fails
  // with the error record.
  void refreshServer(Deferred resolver);
  // Applies one state; false when it stopped for a forced update.
  bool refreshPlayer(const Value& state);
  void receiveGames(const Value& list);
  void receiveFriends(const Value& list);
  // A stage that creates a match (random opponent without id; kind "facebook" or a
  // backend user otherwise) and succeeds with the new Game's record (its toValue), the
  // Game appended to the player's matches.
  Executor createNewGame(const std::optional<std::string>& id = std::nullopt, const std::string& kind = "user");
  // Appends the match of a backend record; null when the player is neither side.
  std::shared_ptr<Game> addGame(const Value& record);
  void registerNotifications(const std::string& deviceToken, std::function<void(const Value&)> callback);

 private:
  void storeSettings(const Value& state);
  void applyProfile(const Value& state);

  Player& player_;
  Parts parts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
