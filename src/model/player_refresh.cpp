/*
 * Brings the backend's picture of the player into the live Player object. refreshServer requests
 * the state and hands the answer to refreshPlayer, which stores settings, checks the version, then
 * fills profile, lives, totals, matches and friends in that order. Matches and friends already
 * held are updated in place, so whoever shares those objects sees the new data. createNewGame and
 * addGame put single new matches in the same list. The request callbacks keep a weak copy of
 * alive_ and return early once this object is gone.
 */
#include "model/player_refresh.hpp"

#include <algorithm>
#include <set>

#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "engine/core/wall_clock.hpp"
#include "model/lives_keeper.hpp"
#include "model/player.hpp"
#include "model/player_social.hpp"
#include "model/take_field.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {
constexpr const char* kTag = "PLAYER";
}  // namespace

PlayerRefresh::PlayerRefresh(Player& player, Parts parts) : player_(player), parts_(parts) {}

void PlayerRefresh::refreshServer(Deferred resolver) {
  const Value payload = {{"platform", field(parts_.config, "platform")}};
  std::weak_ptr<bool> alive = alive_;
  parts_.backend->request("player/state", payload, [this, alive, resolver](bool isError, const Value& answer) {
    if (alive.expired()) return;
    if (isError) {
      resolver.fail(answer);
      return;
    }
    if (!refreshPlayer(field(answer, "result"))) {
      // The update deleted the player's files: saving now would bring them back.
      resolver.fail(Value{{"code", ServerAPI::kForceUpdateCode}, {"error", "update required"}});
      return;
    }
    // Stamped only when the whole state was applied: an error or a forced update leaves the
    // previous time, and nothing is saved.
    player_.lastRefresh = parts_.clock.now();
    player_.save();
    resolver.success();
  });
}

// Runs before the version check in refreshPlayer, so prices and thresholds reach the store even
// when an update is then forced. Keys absent from the state keep their stored value.
void PlayerRefresh::storeSettings(const Value& state) {
  LocalStorage* storage = parts_.settings;
  if (const Value& jokers = field(state, "jokers"); jokers.is_object() && storage) {
    for (const auto& [key, name] : {std::pair{"bomb", "bombPrice"}, {"cheat", "cheatPrice"}, {"timer", "timerPrice"}}) {
      if (jokers.contains(key)) storage->setKey(name, jokers[key], false);
    }
  }
  if (const Value& rate = field(field(state, "params"), "rate"); rate.is_object() && storage) {
    if (rate.contains("nb_starts")) storage->setKey("nbSessionsBeforeRate", rate["nb_starts"], false);
    if (rate.contains("nb_rounds_win")) storage->setKey("nbRoundsBeforeRate", rate["nb_rounds_win"], false);
  }
  if (storage) storage->save();
}

// Needs player_.profile to be set, as it is dereferenced without a check. refreshPlayer calls this
// before receiveGames, so matches are built against a profile already brought up to date.
void PlayerRefresh::applyProfile(const Value& state) {
  Player& p = player_;
  if (const Value& id = field(state, "objectId"); id.is_string()) {
    p.setObjectId(id.get<std::string>());
    // The client keeps its own copy of the user id, so it is brought in line whenever the state
    // carries one.
    if (parts_.backend) parts_.backend->userId = p.objectId;
  }
  takeField(state, "displayName", p.profile->displayName);
  takeField(state, "gender", p.profile->gender);
  takeField(state, "picture", p.profile->picture);
  takeField(state, "level", p.profile->level);
  takeField(state, "country", p.country);
  if (const Value& promo = field(state, "firstTimePromo"); promo.is_string())
    p.firstTimePromo = promo.get<std::string>();
  takeField(state, "elo", p.elo);
  takeField(state, "xpNextLevel", p.xpNextLevel);
  takeField(state, "xpCurrentLevel", p.xpCurrentLevel);
  takeField(state, "xp", p.xp);
  // The flags are only raised here: a state with isFacebook false or absent leaves them as they
  // were. receiveFriends reads isFacebookConnectedFlag, so this has to come first.
  if (field(state, "isFacebook") == true) {
    p.profile->facebook = true;
    p.isFacebookConnectedFlag = true;
  }
  if (const Value& picture = field(state, "fbPicture"); picture.is_string()) p.fbPicture = picture.get<std::string>();
  takeField(state, "coins", p.coins);
}

bool PlayerRefresh::refreshPlayer(const Value& state) {
  Value& config = parts_.config;
  if (truthy(field(config, "debug"))) parts_.log.write(kTag, "Player state: " + state.dump(), 1);
  storeSettings(state);

  const Value& version = field(state, "serverVersion");
  const Value& ours = field(config, "serverVersion");
  // A missing or non-numeric version of our own counts as 1.0: a server version of 1 then passes,
  // and 2 stops the refresh. Stopping returns false before the profile, lives, matches or friends
  // are touched, with or without a forceUpdate callback.
  if (version.is_number() && version.get<double>() > (ours.is_number() ? ours.get<double>() : 1.0)) {
    if (parts_.forceUpdate) parts_.forceUpdate();
    return false;
  }
  // Parts holds config by reference, so the new match expiry is seen by whatever reads the same
  // config.
  if (const Value& expiry = field(state, "matchExpiredTime"); expiry.is_number()) config["gameExpirationTime"] = expiry;

  applyProfile(state);
  const Value& livesRecord = field(state, "lives");
  parts_.lives.applyLivesCount(livesRecord);
  if (const Value& totals = field(state, "stats"); totals.is_object()) {
    // A missing or non-numeric total becomes 0 rather than keeping the old number. With win 3,
    // loose 2 and no cancel, totalGames is 3 + 2 + 0 = 5.
    auto count = [&](const char* key) {
      return field(totals, key).is_number() ? field(totals, key).get<long long>() : 0;
    };
    User& profile = *player_.profile;
    profile.win = count("win");
    profile.loose = count("loose");
    profile.cancel = count("cancel");
    profile.totalGames = profile.win + profile.loose + profile.cancel;
  }
  takeField(livesRecord, "max", player_.maxLives);
  // An absent key leaves the held matches alone, while an empty array reaches receiveGames and
  // clears them all.
  if (state.is_object() && state.contains("matches")) receiveGames(state["matches"]);
  if (state.is_object() && state.contains("friends")) receiveFriends(state["friends"]);
  parts_.lives.refreshLivesCountdown();
  return true;
}

// Makes the held matches mirror the list. With A and B held and a list of C, B, the walk from the
// end refreshes B and appends C, then A is erased, leaving B, C.
void PlayerRefresh::receiveGames(const Value& list) {
  if (!list.is_array()) return;
  auto& games = player_.games;
  std::set<std::string> listed;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Value& record = *it;
    auto built = Game::fromServer(record, player_.profile, &player_.context());
    if (!built) {
      // Not the player's match: nothing to merge, but a held copy is not dropped for it.
      if (const Value& id = field(record, "objectId"); id.is_string()) listed.insert(id.get<std::string>());
      continue;
    }
    // Such a match is neither merged nor listed, so a held copy of it is erased below unless
    // another record lists it.
    if (!built->hasKnownStatus()) continue;
    listed.insert(built->objectId);
    // Searched again for each record, because the push_back below can move the elements. A
    // repeated id then refreshes the match just added instead of adding a second one.
    const auto held =
        std::find_if(games.begin(), games.end(), [&](const auto& g) { return g->objectId == built->objectId; });
    if (held != games.end())
      (*held)->refresh(record);
    else
      games.push_back(built);
  }
  std::erase_if(games, [&](const auto& g) { return !listed.count(g->objectId); });
}

// Adds and updates but does not remove: a friend missing from the list stays held, unlike a match
// in receiveGames.
void PlayerRefresh::receiveFriends(const Value& list) {
  if (!list.is_array()) return;
  // The client keeps the list for the run (the gift check reads it); it only has to be asked.
  if (!list.empty() && player_.isFacebookConnectedFlag) parts_.social.askPlayingFriends();
  auto& friends = player_.friends;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Value& record = *it;
    const Value& id = field(record, "objectId");
    std::shared_ptr<User> user;
    if (id.is_string()) {
      const auto held = std::find_if(friends.begin(), friends.end(),
                                     [&](const auto& f) { return f->objectId == id.get<std::string>(); });
      if (held != friends.end()) {
        user = *held;
        user->create(record);
      }
    }
    if (!user) {
      user = std::make_shared<User>(record, &player_.context());
      friends.push_back(user);
    }
    // Set once the record has been read into the user; a record without fbEmail does not clear
    // either flag here.
    if (truthy(field(record, "fbEmail"))) user->facebook = user->useFacebookPicture = true;
  }
}

// Does not look for a held match with the same id, as receiveGames does, so the record must be of
// a match not yet in the list.
std::shared_ptr<Game> PlayerRefresh::addGame(const Value& record) {
  auto game = Game::fromServer(record, player_.profile, &player_.context());
  if (game) player_.games.push_back(game);
  return game;
}

// Nothing is sent until the returned stage runs. It owns copies of id and kind, so the caller's
// strings may be gone by then.
Executor PlayerRefresh::createNewGame(const std::optional<std::string>& id, const std::string& kind) {
  return [this, alive = std::weak_ptr<bool>(alive_), id, kind](Deferred deferred, const Values&) {
    parts_.log.write(kTag, "Create new game");
    std::string name = "game/create";
    Value payload = Value::object();
    // With id "42" and kind "user" the payload is {"friend": {"user": "42"}}; any kind other than
    // "facebook" takes that form. Without an id an empty object goes to game/create.
    if (id) {
      name = "game/createFriendGame";
      payload["friend"] = kind == "facebook" ? Value{{"facebookId", *id}} : Value{{"user", *id}};
    }
    parts_.backend->request(name, payload, [this, alive, deferred](bool isError, const Value& answer) {
      if (alive.expired()) return;
      if (isError) {
        deferred.fail(answer);
        return;
      }
      // An answer that makes no match of ours must not launch nothing.
      const auto game = addGame(field(answer, "result"));
      if (!game) {
        deferred.fail(Value{{"code", -1}, {"error", "the new match is not the player's"}});
        return;
      }
      deferred.success(game->toValue());
    });
  };
}

void PlayerRefresh::registerNotifications(const std::string& deviceToken, std::function<void(const Value&)> callback) {
  parts_.backend->registerNotifications(deviceToken, player_.profile->objectId.value_or(""), std::move(callback));
}

}  // namespace vantrel
