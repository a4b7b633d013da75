#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

class FBManager;
class Log;
class Player;

// The player's social-network log-in and the few other calls it makes of the social
// client. Without a client only the simulator signs in this way.
class PlayerSocial {
 public:
  // config: `simulator` and `simulatorAccount` are read at every log-in.
  PlayerSocial(Player& player, std::shared_ptr<FBManager> social, engine::Loop& loop, const Value& config, Log& log);

  // Settles the resolver once, with (sign-in parameters, true), or in the simulator (its
  // test account, false), or fails with the log-in event. A profile request that never
  // answers fails after kProfileTimeoutMs. The second argument plays no part.
  void facebook_login(Deferred resolver, const Value& params = Value());
  static constexpr double kProfileTimeoutMs = 15000;
  // facebook_login as a promise step.
  Executor facebookLogin();

  // The sign-in parameters of a social log-in.
  Value socialSignInParams(const std::string& accessToken, const std::string& socialId, std::int64_t expiration) const;
  // "2030-01-01T00:00:00Z" for 1893456000.
  static std::string isoUtc(std::int64_t epochSeconds);

  // Has the client read the friends who play (it keeps the list for the run); a failure is logged.
  void askPlayingFriends();
  void logout();
  // The social client, for the screens that list friends; null without one.
  const std::shared_ptr<FBManager>& client() const { return social_; }

 private:
  Player& player_;
  std::shared_ptr<FBManager> social_;
  engine::Loop& loop_;
  const Value& config_;
  Log& log_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
