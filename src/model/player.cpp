/*
 * Builds the local player from defaults, lays the saved record over them and writes the record
 * back. The constructor wires the collaborators and the model context, then calls create, which
 * sets the initial values and loads the save. Loading also opens the session and launches the
 * lives countdown. A reset clears the files and goes through create again, so the player and its
 * collaborators stay the same objects while the profile, matches and friends are replaced.
 */
#include "model/player.hpp"

#include <cctype>
#include <cstdlib>

#include "avatar/avatar_model.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/core/wall_clock.hpp"
#include "model/take_field.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "PLAYER";

// Empty text and values that are not text take the fallback too.
std::string configString(const Value& config, const char* key, const char* fallback) {
  const Value& value = field(config, key);
  return value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>() : fallback;
}

// The locale text of the environment ("fr_CA.UTF-8"), empty for "C"/"POSIX".
std::string localeText() {
  // The first variable with text wins, in the order POSIX gives them; one set to empty text is
  // passed over.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

// The device's language ("en" style), config `defaultLang` when the locale has none.
std::string deviceLanguage(const Value& config) {
  const std::string text = localeText();
  // Two letters with no third behind them: "fr_CA.UTF-8" gives "fr", while "C" is too short and
  // "POSIX" has a third letter, so both take the config's language. The casts matter because
  // isalpha is undefined for negative char values.
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
      std::isalpha(static_cast<unsigned char>(text[1])) &&
      (text.size() == 2 || !std::isalpha(static_cast<unsigned char>(text[2])))) {
    return {static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))),
            static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])))};
  }
  return configString(config, "defaultLang", "en");
}

// The device's country ("US" style), config `defaultCountry` when the locale has none.
std::string deviceCountry(const Value& config) {
  const std::string text = localeText();
  const auto underscore = text.find('_');
  std::string code;
  if (underscore != std::string::npos) {
    // Reads at most two letters after the underscore: "fr_CA.UTF-8" gives "CA". In "es_419" the
    // first digit ends the loop, the code stays empty and the config decides.
    for (std::size_t i = underscore + 1; i < text.size() && code.size() < 2; ++i) {
      if (!std::isalpha(static_cast<unsigned char>(text[i]))) break;
      code += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
  }
  if (code.size() != 2) code = configString(config, "defaultCountry", "US");
  // Needed for the config's text, which may be in lower case; letters from the locale are upper
  // case already.
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

}  // namespace

// Members are initialised in the order the header declares them, and that order matters: the store
// comes before the sign-in that takes it, the lives keeper and social part before the refresh, and
// app_ before the two managers built on it. The backend pointer must not be null, since app_ binds
// a reference to what it points to.
Player::Player(const PlayerServices& services)
    : config_(services.config),
      clock_(services.clock),
      log_(services.log),
      scenes_(services.scenes),
      store_(services.files, services.config, services.log),
      livesKeeper_(*this, services.loop, services.clock, services.config),
      social_(*this, services.social, services.loop, services.config, services.log),
      signIn_(*this, services.loop, services.backend, store_, services.log),
      refresh_(*this, {.lives = livesKeeper_,
                       .social = social_,
                       .backend = services.backend,
                       .settings = services.settings,
                       .config = services.config,
                       .clock = services.clock,
                       .log = services.log,
                       .forceUpdate = services.forceUpdate}),
      app_{services.loop,   services.files,    services.clock,     services.config, services.log,
           services.random, *services.backend, services.downloads, services.texts},
      scoresManager_(std::make_unique<ScoresManager>(app_)),
      playlists_(std::make_unique<PlaylistsManager>(app_)) {
  context_.app = &app_;
  context_.playlists = playlists_.get();
  // New records without a picture (the player's own first profile included) get free items only.
  context_.randomAvatar = [this] { return AvatarModel().getRandomAvatar(app_.random, false).code; };
  // Last, because the first profile and the rebuilt matches take a pointer to the context filled
  // in above.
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
  country = deviceCountry(config_);
  profile = std::make_shared<User>(nullptr, &context_);
  profile->country = country;
  profile->level = 1;
  games.clear();
  friends.clear();
  coins = coinsOffset = 0;
  lives = maxLives = kDefaultLives;
  nextLifeIn = 0;
  // The config may already hold a period sent by the backend, so after a reset this can differ
  // from the 300 used without one.
  nextLifeTime = livesKeeper_.timeBetweenLifes();
  xp = 1;
  xpCurrentLevel = 0;
  xpNextLevel = 100;
  elo = 0;
  stats = Stats{};
  isFacebookConnectedFlag = false;
  fbPicture.reset();
  lastRefresh = clock_.now();
  lastGame = lastUpdate = lastSeenRate = 0;
  rateSeenOnce = false;
  objectId.reset();
  langCode = deviceLanguage(config_);
  token.reset();
  firstTimePromo.reset();
  justPlayed = false;
  applicationStarted = started;
  useFacebookPicture = false;
  uid = configString(config_, "deviceId", "");
  device = 1;
}

// Lays a saved record over the values set by initialValues. A profile, list or statistics entry of
// the wrong type is skipped and leaves the default. Matches and friends are appended, so both
// lists must be empty on entry or they would hold duplicates.
void Player::applySaved(const Value& saved) {
  // The profile first: every rebuilt match must hold this very object as its local side.
  if (const Value& p = field(saved, "profile"); p.is_object()) profile = User::fromSave(p, &context_);
  if (const Value& c = field(saved, "country"); c.is_string() && !c.get<std::string>().empty())
    country = c.get<std::string>();
  // Follows the saved country, so a profile stored without one gets that country and not the
  // device's.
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
  // Without a save no id is passed, even though a default profile exists by now.
  signIn_.openSession(saved ? profile->objectId : std::nullopt);
  if (saved) profile->stats.loaded = false;
  livesKeeper_.launchLivesCountdown();
  // The countdown starts in stop mode: it ticks, but onLivesTick returns early, so no period is
  // renewed until refreshLivesCountdown sets a start other than -1.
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
  // The list was moved from above, so it gets a fresh array before it is filled again.
  list = Value::array();
  for (const auto& user : friends) list.push_back(user->toValue());
  record["friends"] = std::move(list);
  // Written only when true; a record without the key leaves the false set by initialValues.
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
  // The old countdown goes before create launches the next one, taking its listeners with it;
  // whoever listened must register again after a reset.
  livesKeeper_.destroyLivesCountdown();
  signIn_.forgetSession();
  // The profile is null from here until create makes a new one, so the steps between must not use
  // it.
  profile.reset();
  scoresManager_ = std::make_unique<ScoresManager>(app_);
  // Set before create, because initialValues carries this flag over while it puts the other
  // run-only fields back to their first values.
  applicationStarted = true;
  social_.logout();
  create();
}

void Player::fatalError() {
  reset();
  // Switched after the reset, so the menu opens on the new player; without scenes only the reset
  // happens.
  if (scenes_) scenes_->switchScene("menu", "slideRight");
}

long long Player::getCoins() const {
  log_.write(kTag, "Coins: " + std::to_string(coins));
  return coins;
}

void Player::addLives(long long n) {
  lives += n;
  // At 4 lives of 5, adding 3 gives 7, cut to 5. With count and maximum both -1, adding 2 gives 1,
  // and the cap brings it back to -1.
  if (lives > maxLives) lives = maxLives;
}

// The id is held twice: the player's copy lasts for the run, while the profile's is the one load
// passes to openSession after a restart.
void Player::setObjectId(const std::string& id) {
  objectId = id;
  profile->objectId = id;
}

void Player::setUseFacebookPicture(bool use) {
  useFacebookPicture = use;
  profile->useFacebookPicture = use;
}

}  // namespace vantrel
