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
#include "model/player_refresh.hpp"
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
// experience. The record and its life cycle (create, load, save, reset); its operations
// belong to the collaborators it owns: the files (store), sign-in, the social log-in,
// the lives countdown and the refresh from the backend. Reset rebuilds it in place.
class Player final : public MatchPlayer, public PlayerHooks {
 public:
  // The backend's maximum: a first run shows the lives the player really has
  // before the first refresh brings them.
  static constexpr int kDefaultLives = 5;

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

  long long getCoins() const;
  void addCoins(long long n) { coins += n; }
  // Adds lives, capped at maxLives (unlimited stays -1).
  void addLives(long long n);

  // The collaborators, for the whole run (reset keeps them).
  PlayerStore& store() { return store_; }
  PlayerSignIn& signIn() { return signIn_; }
  PlayerSocial& social() { return social_; }
  LivesKeeper& livesKeeper() { return livesKeeper_; }
  PlayerRefresh& refresh() { return refresh_; }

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
  void create();
  void initialValues();
  void applySaved(const Value& saved);

  const Value& config_;
  const engine::WallClock& clock_;
  Log& log_;
  Scenes* scenes_;

  PlayerStore store_;
  LivesKeeper livesKeeper_;
  PlayerSocial social_;
  PlayerSignIn signIn_;
  PlayerRefresh refresh_;

  // The app pieces the managers and records use.
  ModelServices app_;
  std::unique_ptr<ScoresManager> scoresManager_;
  std::unique_ptr<PlaylistsManager> playlists_;
  ModelContext context_;
};

}  // namespace vantrel
