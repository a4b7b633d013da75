#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell_hooks.hpp"
#include "core/value.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/lives_countdown.hpp"
#include "model/lives_keeper.hpp"
#include "model/model_context.hpp"
#include "model/player_services.hpp"
#include "model/player_sign_in.hpp"
#include "model/player_social.hpp"
#include "model/player_store.hpp"
#include "model/playlists_manager.hpp"
#include "model/scores_manager.hpp"
#include "model/stats.hpp"
#include "model/user.hpp"

namespace vantrel {

// The local player for the whole run: profile, matches, friends, coins, lives and
// experience, kept in "player_profile.json". One object; reset rebuilds it in place.
class Player final : public MatchPlayer, public PlayerHooks {
 public:
  explicit Player(const PlayerServices& services);
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Saved fields.
  std::shared_ptr<User> profile;
  std::string country;
  std::vector<std::shared_ptr<Game>> games;
  std::vector<std::shared_ptr<User>> friends;
  long long coins = 0;
  long long coinsOffset = 0;
  long long lives = 3;
  long long maxLives = 3;
  std::int64_t nextLifeIn = 0;
  std::int64_t nextLifeTime = 300;
  long long xp = 1;
  long long xpCurrentLevel = 0;
  long long xpNextLevel = 100;
  double elo = 0;
  Stats stats;
  bool isFacebookConnectedFlag = false;
  std::optional<std::string> fbPicture;
  std::int64_t lastRefresh = 0;
  long long lastGame = 0;
  long long lastUpdate = 0;
  long long lastSeenRate = 0;
  bool rateSeenOnce = false;

  // Run-only fields.
  std::optional<std::string> objectId;
  std::string langCode;
  std::optional<std::string> token;  // the social network's access token
  std::optional<std::string> firstTimePromo;
  bool justPlayed = false;
  bool applicationStarted = false;
  bool useFacebookPicture = false;
  std::string uid;
  int device = 1;
  std::unique_ptr<LivesCountdown> livesCountdown;  // built and driven by livesKeeper()

  void save() override;
  void load();
  // Forgets the player and its files; the same object starts over as on a first run.
  void reset();
  // reset, then the menu.
  void fatalError();

  // The save file and the session file.
  PlayerStore& store() { return store_; }

  long long getCoins() const;
  void addCoins(long long n) { coins += n; }

  // Adds lives, capped at maxLives (unlimited stays -1).
  void addLives(long long n);
  // The lives countdown and the backend's lives records.
  LivesKeeper& livesKeeper() { return livesKeeper_; }

  // Sign-in, account creation and the profile update.
  PlayerSignIn& signIn() { return signIn_; }
  // The social log-in.
  PlayerSocial& social() { return social_; }

  // Player state from the backend: sends "player/state" and applies it; the
  // resolver succeeds with no value or fails with the error record.
  void refreshServer(Deferred resolver);
  // Applies one state; false when it stopped for a forced update.
  bool refreshPlayer(const Value& state);
  void receiveGames(const Value& list);
  void receiveFriends(const Value& list);
  // A stage that creates a match (random opponent without id; kind "facebook" or a
  // backend user otherwise) and succeeds with its objectId, the Game appended.
  Executor createNewGame(const std::optional<std::string>& id = std::nullopt, const std::string& kind = "user");
  // Appends the match of a backend record; null when the player is neither side.
  std::shared_ptr<Game> addGame(const Value& record);
  void registerNotifications(const std::string& deviceToken, std::function<void(const Value&)> callback);

  // The round-result upload queue; it is forgotten with the player.
  ScoresManager& scoresManager() { return *scoresManager_; }

  // The catalogue and the model context live with the player.
  PlaylistsManager& playlists() { return *playlists_; }
  const ModelContext& context() const { return context_; }
  ModelContext& context() { return context_; }

  // MatchPlayer
  void setJustPlayed(bool played) override { justPlayed = played; }
  // PlayerHooks
  std::string lang() const override { return langCode; }
  bool isFacebookConnected() const override { return isFacebookConnectedFlag; }
  void setFacebookConnected(bool connected) override { isFacebookConnectedFlag = connected; }
  void setObjectId(const std::string& id) override;
  void setUseFacebookPicture(bool use) override;
  void setApplicationStarted(bool started) override { applicationStarted = started; }
  Executor facebookLogin() override { return social_.facebookLogin(); }

  // The record the save file holds.
  Value toValue() const;

 private:
  std::string configString(const char* key, const char* fallback) const;
  std::int64_t now() const;
  // The device's country ("US" style) and language ("en" style), with config defaults.
  std::string deviceCountry() const;
  std::string deviceLanguage() const;
  void create();
  void initialValues();
  void applySaved(const Value& saved);

  const engine::WallClock& clock_;
  Value& config_;
  Log& log_;
  ServerAPI* backend_;
  LocalStorage* settings_;
  Scenes* scenes_;

  PlayerStore store_;
  LivesKeeper livesKeeper_;
  PlayerSocial social_;
  PlayerSignIn signIn_;

  std::unique_ptr<ScoresManager> scoresManager_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::unique_ptr<PlaylistsManager> playlists_;
  ModelContext context_;
};

}  // namespace vantrel
