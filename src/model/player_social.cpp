/*
 * Signs the player in through the social network and turns the outcome into sign-in parameters.
 * facebook_login takes one of three ways: the simulator's configured account at once, a posted
 * failure when there is no client, or a log-in followed by a profile request. The callbacks of the
 * last way share one settled flag, so a late answer finds it set and does nothing. The remaining
 * calls pass through to the client and do nothing without one.
 */
#include "model/player_social.hpp"

#include <ctime>

#include "core/log.hpp"
#include "engine/core/loop.hpp"
#include "model/player.hpp"
#include "online/fb_manager.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "PLAYER";

// The fields of a log-in event worth handing on: never its token.
Value loginEventValue(const engine::SocialEvent& event) {
  return {
      {"type", event.type}, {"phase", event.phase}, {"isError", event.isError}, {"errorMessage", event.errorMessage}};
}

}  // namespace

PlayerSocial::PlayerSocial(Player& player, std::shared_ptr<FBManager> social, engine::Loop& loop, const Value& config,
                           Log& log)
    : player_(player), social_(std::move(social)), loop_(loop), config_(config), log_(log) {}

Executor PlayerSocial::facebookLogin() {
  return [this, alive = std::weak_ptr<bool>(alive_)](Deferred deferred, const Values&) {
    // The stage may run after this object is gone, so the check comes before any member is used.
    if (!alive.expired()) facebook_login(deferred);
  };
}

std::string PlayerSocial::isoUtc(std::int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm fields{};
  gmtime_r(&t, &fields);
  // A four-digit year gives 20 characters and the terminator, which fits. For example 86400 gives
  // "1970-01-02T00:00:00Z".
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

// The expiration is in epoch seconds and goes out as isoUtc text. Without a profile the picture is
// an empty string.
Value PlayerSocial::socialSignInParams(const std::string& accessToken, const std::string& socialId,
                                       std::int64_t expiration) const {
  return {{"country", player_.country},
          {"authData",
           {{"facebook", {{"access_token", accessToken}, {"id", socialId}, {"expiration_date", isoUtc(expiration)}}}}},
          {"picture", player_.profile ? player_.profile->picture : std::string()}};
}

void PlayerSocial::facebook_login(Deferred resolver, const Value&) {
  log_.write(kTag, "Facebook Login");
  if (truthy(field(config_, "simulator"))) {
    const Value& account = field(config_, "simulatorAccount");
    // Settles before facebook_login returns, so the caller must be ready for the result by then.
    resolver.success(Value{{"username", field(account, "username")}, {"password", field(account, "password")}}, false);
    return;
  }
  log_.write(kTag, "Facebook login launch");
  if (!social_) {
    // Posted, so that the failure arrives from the loop and not inside the caller's own call.
    loop_.post([resolver] {
      resolver.fail(
          Value{{"type", "session"}, {"phase", "login"}, {"isError", true}, {"errorMessage", "no social network"}});
    });
    return;
  }
  // The log-in, the profile and the time-out race: the first to end settles, once.
  auto settled = std::make_shared<bool>(false);
  std::weak_ptr<bool> alive = alive_;
  // Held weakly, so that the callback given to the client does not itself keep the client alive.
  std::weak_ptr<FBManager> social = social_;
  social_->login([this, alive, social, resolver, settled](bool isError, const engine::SocialEvent& event) {
    if (alive.expired() || *settled) return;
    if (isError) {
      log_.write("FB", "Login failed");
      *settled = true;
      resolver.fail(loginEventValue(event));
      return;
    }
    player_.token = event.token;
    auto client = social.lock();
    if (!client) return;
    const std::string accessToken = event.token;
    const std::int64_t expiration = event.expiration;
    // The time-out covers the profile request alone, as it starts once the log-in has succeeded.
    // It is set up before getProfile because the profile callback needs the timer id to cancel it,
    // even if the answer comes at once.
    const engine::TimerId timer = loop_.performWithDelay(kProfileTimeoutMs, [this, alive, resolver, settled] {
      if (alive.expired() || *settled) return;
      *settled = true;
      log_.write("FB", "The profile did not come: giving the log-in up", 3);
      resolver.fail(Value{{"type", "request"}, {"isError", true}, {"errorMessage", "timeout"}});
    });
    client->getProfile([this, alive, resolver, settled, accessToken, expiration, timer](const Value& me) {
      if (alive.expired() || *settled) return;
      *settled = true;
      loop_.cancel(timer);
      const Value& id = field(me, "id");
      // The id may come as text or as an integer: both "42" and 42 give "42".
      const std::string socialId = id.is_string()           ? id.get<std::string>()
                                   : id.is_number_integer() ? std::to_string(id.get<long long>())
                                                            : "";
      resolver.success(socialSignInParams(accessToken, socialId, expiration), true);
    });
  });
}

void PlayerSocial::askPlayingFriends() {
  if (!social_) return;
  // Captures the log and not this, so the callback needs no alive_ check, but the log must outlive
  // the request. The friends themselves are ignored here.
  social_->getPlayingFriends([&log = log_](bool isError, const Value&) {
    if (isError) log.write(kTag, "The social network's playing friends could not be read", 2);
  });
}

void PlayerSocial::logout() {
  if (social_) social_->logout();
}

}  // namespace vantrel
