#include "model/player.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <set>

#include "avatar/avatar_model.hpp"
#include "core/collections.hpp"
#include "core/file_utils.hpp"
#include "core/force_update.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/core/wall_clock.hpp"
#include "model/take_field.hpp"
#include "online/fb_manager.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "PLAYER";

// The locale text of the environment ("fr_CA.UTF-8"), empty for "C"/"POSIX".
std::string localeText() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

std::string Player::configString(const char* key, const char* fallback) const {
  const Value& value = field(config_, key);
  return value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>() : fallback;
}

std::int64_t Player::now() const { return clock_.now(); }

std::string Player::deviceLanguage() const {
  const std::string text = localeText();
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
      std::isalpha(static_cast<unsigned char>(text[1])) &&
      (text.size() == 2 || !std::isalpha(static_cast<unsigned char>(text[2])))) {
    return {static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))),
            static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])))};
  }
  return configString("defaultLang", "en");
}

std::string Player::deviceCountry() const {
  const std::string text = localeText();
  const auto underscore = text.find('_');
  std::string code;
  if (underscore != std::string::npos) {
    for (std::size_t i = underscore + 1; i < text.size() && code.size() < 2; ++i) {
      if (!std::isalpha(static_cast<unsigned char>(text[i]))) break;
      code += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
  }
  if (code.size() != 2) code = configString("defaultCountry", "US");
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

Player::Player(const PlayerServices& services)
    : clock_(services.clock),
      config_(services.config),
      log_(services.log),
      backend_(services.backend),
      settings_(services.settings),
      scenes_(services.scenes),
      store_(services.files, services.config, services.log),
      livesKeeper_(*this, services.loop, services.clock, services.config),
      social_(*this, services.social, services.loop, services.config, services.log),
      signIn_(*this, services.backend, store_, services.log),
      scoresManager_(std::make_unique<ScoresManager>()),
      playlists_(std::make_unique<PlaylistsManager>()) {
  context_.playlists = playlists_.get();
  // New records without a picture (the player's own first profile included) get free items only.
  context_.randomAvatar = [] { return AvatarModel().getRandomAvatar(false).code; };
  create();
}

Player::~Player() = default;

void Player::create() {
  signIn_.watchUnauthorized();
  initialValues();
  load();
}

void Player::initialValues() {
  const bool started = applicationStarted;
  country = deviceCountry();
  profile = std::make_shared<User>(nullptr, &context_);
  profile->country = country;
  profile->level = 1;
  games.clear();
  friends.clear();
  coins = coinsOffset = 0;
  lives = maxLives = 3;
  nextLifeIn = 0;
  nextLifeTime = livesKeeper_.timeBetweenLifes();
  xp = 1;
  xpCurrentLevel = 0;
  xpNextLevel = 100;
  elo = 0;
  stats = Stats{};
  isFacebookConnectedFlag = false;
  fbPicture.reset();
  lastRefresh = now();
  lastGame = lastUpdate = lastSeenRate = 0;
  rateSeenOnce = false;
  objectId.reset();
  langCode = deviceLanguage();
  token.reset();
  firstTimePromo.reset();
  justPlayed = false;
  applicationStarted = started;
  useFacebookPicture = false;
  uid = configString("deviceId", "");
  device = 1;
}

void Player::applySaved(const Value& saved) {
  // The profile first: every rebuilt match must hold this very object as its local side.
  if (const Value& p = field(saved, "profile"); p.is_object()) profile = User::fromSave(p, &context_);
  if (const Value& c = field(saved, "country"); c.is_string() && !c.get<std::string>().empty())
    country = c.get<std::string>();
  if (!profile->country) profile->country = country;
  if (const Value& list = field(saved, "games"); list.is_array()) {
    for (const Value& record : list) {
      if (record.is_object()) games.push_back(Game::fromSave(record, profile, &context_));
    }
  }
  if (const Value& list = field(saved, "friends"); list.is_array()) {
    for (const Value& record : list) {
      if (record.is_object()) friends.push_back(User::fromSave(record, &context_));
    }
  }
  takeField(saved, "nextLifeTime", nextLifeTime);
  takeField(saved, "nextLifeIn", nextLifeIn);
  takeField(saved, "lastRefresh", lastRefresh);
  takeField(saved, "coinsOffset", coinsOffset);
  takeField(saved, "coins", coins);
  takeField(saved, "xp", xp);
  takeField(saved, "xpNextLevel", xpNextLevel);
  takeField(saved, "xpCurrentLevel", xpCurrentLevel);
  takeField(saved, "lives", lives);
  takeField(saved, "maxLives", maxLives);
  takeField(saved, "lastGame", lastGame);
  takeField(saved, "lastUpdate", lastUpdate);
  takeField(saved, "elo", elo);
  takeField(saved, "lastSeenRate", lastSeenRate);
  takeField(saved, "rateSeenOnce", rateSeenOnce);
  takeField(saved, "isFacebookConnected", isFacebookConnectedFlag);
  if (const Value& s = field(saved, "stats"); s.is_object()) stats = Stats::fromValue(s);
  if (const Value& f = field(saved, "fbPicture"); f.is_string()) fbPicture = f.get<std::string>();
}

void Player::load() {
  const auto saved = store_.read();
  if (saved) applySaved(*saved);
  signIn_.openSession(saved ? profile->objectId : std::nullopt);
  if (saved) profile->stats.loaded = false;
  livesKeeper_.launchLivesCountdown();
  livesCountdown->stahp();
}

Value Player::toValue() const {
  Value record = Value::object();
  record["nextLifeTime"] = nextLifeTime;
  record["nextLifeIn"] = nextLifeIn;
  record["lastRefresh"] = lastRefresh;
  record["coinsOffset"] = coinsOffset;
  record["coins"] = coins;
  record["xp"] = xp;
  record["xpNextLevel"] = xpNextLevel;
  record["xpCurrentLevel"] = xpCurrentLevel;
  Value list = Value::array();
  for (const auto& game : games) list.push_back(game->toValue());
  record["games"] = std::move(list);
  if (fbPicture) record["fbPicture"] = *fbPicture;
  record["lives"] = lives;
  record["maxLives"] = maxLives;
  record["lastGame"] = lastGame;
  record["stats"] = stats.toValue();
  record["profile"] = profile->toValue();
  record["lastUpdate"] = lastUpdate;
  list = Value::array();
  for (const auto& user : friends) list.push_back(user->toValue());
  record["friends"] = std::move(list);
  if (isFacebookConnectedFlag) record["isFacebookConnected"] = true;
  record["country"] = country;
  record["elo"] = elo;
  record["lastSeenRate"] = lastSeenRate;
  if (rateSeenOnce) record["rateSeenOnce"] = true;
  return record;
}

void Player::save() { store_.write(toValue()); }

void Player::reset() {
  store_.removeAll();
  livesKeeper_.destroyLivesCountdown();
  signIn_.forgetSession();
  profile.reset();
  scoresManager_ = std::make_unique<ScoresManager>();
  applicationStarted = true;
  social_.logout();
  create();
}

void Player::fatalError() {
  reset();
  if (scenes_) scenes_->switchScene("menu", "slideRight");
}

void Player::addLives(long long n) {
  lives += n;
  if (lives > maxLives) lives = maxLives;
}

long long Player::getCoins() const {
  log_.write(kTag, "Coins: " + std::to_string(coins));
  return coins;
}

void Player::setObjectId(const std::string& id) {
  objectId = id;
  profile->objectId = id;
}

void Player::setUseFacebookPicture(bool use) {
  useFacebookPicture = use;
  profile->useFacebookPicture = use;
}

// ---- state refresh -------------------------------------------------------------

void Player::refreshServer(Deferred resolver) {
  const Value payload = {{"platform", field(config_, "platform")}};
  std::weak_ptr<bool> alive = alive_;
  backend_->request("player/state", payload, [this, alive, resolver](bool isError, const Value& answer) {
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
    lastRefresh = now();
    save();
    resolver.success();
  });
}

bool Player::refreshPlayer(const Value& state) {
  if (truthy(field(config_, "debug"))) log_.write(kTag, "Player state: " + state.dump(), 1);
  LocalStorage* storage = settings_;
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

  const Value& version = field(state, "serverVersion");
  const Value& ours = field(config_, "serverVersion");
  if (version.is_number() && version.get<double>() > (ours.is_number() ? ours.get<double>() : 1.0)) {
    forceUpdate();
    return false;
  }
  if (const Value& expiry = field(state, "matchExpiredTime"); expiry.is_number()) {
    config_["gameExpirationTime"] = expiry;
  }

  if (const Value& id = field(state, "objectId"); id.is_string()) {
    setObjectId(id.get<std::string>());
    if (backend_) backend_->userId = objectId;
  }
  takeField(state, "displayName", profile->displayName);
  takeField(state, "gender", profile->gender);
  takeField(state, "picture", profile->picture);
  takeField(state, "level", profile->level);
  takeField(state, "country", country);
  if (const Value& promo = field(state, "firstTimePromo"); promo.is_string()) firstTimePromo = promo.get<std::string>();
  takeField(state, "elo", elo);
  takeField(state, "xpNextLevel", xpNextLevel);
  takeField(state, "xpCurrentLevel", xpCurrentLevel);
  takeField(state, "xp", xp);
  if (field(state, "isFacebook") == true) {
    profile->facebook = true;
    isFacebookConnectedFlag = true;
  }
  if (const Value& picture = field(state, "fbPicture"); picture.is_string()) fbPicture = picture.get<std::string>();
  takeField(state, "coins", coins);

  const Value& livesRecord = field(state, "lives");
  livesKeeper_.applyLivesCount(livesRecord);
  if (const Value& totals = field(state, "stats"); totals.is_object()) {
    auto count = [&](const char* key) {
      return field(totals, key).is_number() ? field(totals, key).get<long long>() : 0;
    };
    profile->win = count("win");
    profile->loose = count("loose");
    profile->cancel = count("cancel");
    profile->totalGames = profile->win + profile->loose + profile->cancel;
  }
  takeField(livesRecord, "max", maxLives);
  if (state.is_object() && state.contains("matches")) receiveGames(state["matches"]);
  if (state.is_object() && state.contains("friends")) receiveFriends(state["friends"]);
  livesKeeper_.refreshLivesCountdown();
  return true;
}

void Player::receiveGames(const Value& list) {
  if (!list.is_array()) return;
  std::set<std::string> listed;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Value& record = *it;
    auto built = Game::fromServer(record, profile, &context_);
    if (!built) {
      // Not the player's match: nothing to merge, but a held copy is not dropped for it.
      if (const Value& id = field(record, "objectId"); id.is_string()) listed.insert(id.get<std::string>());
      continue;
    }
    if (!built->hasKnownStatus()) continue;
    listed.insert(built->objectId);
    const auto held =
        std::find_if(games.begin(), games.end(), [&](const auto& g) { return g->objectId == built->objectId; });
    if (held != games.end())
      (*held)->refresh(record);
    else
      games.push_back(built);
  }
  std::erase_if(games, [&](const auto& g) { return !listed.count(g->objectId); });
}

void Player::receiveFriends(const Value& list) {
  if (!list.is_array()) return;
  // The client keeps the list for the run (the gift check reads it); it only has to be asked.
  if (!list.empty() && isFacebookConnectedFlag) social_.askPlayingFriends();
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
      user = std::make_shared<User>(record, &context_);
      friends.push_back(user);
    }
    if (truthy(field(record, "fbEmail"))) user->facebook = user->useFacebookPicture = true;
  }
}

std::shared_ptr<Game> Player::addGame(const Value& record) {
  auto game = Game::fromServer(record, profile, &context_);
  if (game) games.push_back(game);
  return game;
}

Executor Player::createNewGame(const std::optional<std::string>& id, const std::string& kind) {
  return [this, alive = std::weak_ptr<bool>(alive_), id, kind](Deferred deferred, const Values&) {
    log_.write(kTag, "Create new game");
    std::string name = "game/create";
    Value payload = Value::object();
    if (id) {
      name = "game/createFriendGame";
      payload["friend"] = kind == "facebook" ? Value{{"facebookId", *id}} : Value{{"user", *id}};
    }
    backend_->request(name, payload, [this, alive, deferred](bool isError, const Value& answer) {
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
      deferred.success(game->objectId);
    });
  };
}

void Player::registerNotifications(const std::string& deviceToken, std::function<void(const Value&)> callback) {
  backend_->registerNotifications(deviceToken, profile->objectId.value_or(""), std::move(callback));
}

}  // namespace vantrel
