#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/popup/popup.hpp"

namespace engine {
class Analytics;
}

namespace vantrel {

class ABTester;
class KeysManager;
class LoadingPopup;
class ConnectionUi;
class Player;
class PopupManager;
class SceneFiller;
class Scenes;
class ServerAPI;
class SpecialGrid;
class TextSource;
class User;

// Where a new match starts: a random opponent, a friend of the player's list, a
// friend of the social network or a player found by name; a created match is
// launched at once. A player without lives gets the no-lives message, then the
// lives popup.
class NewGame final : public engine::Scene {
 public:
  static constexpr const char* kName = "new_game";
  static constexpr const char* kLayout = "new_game";
  static constexpr const char* kFriendsLayout = "friends_list";
  static constexpr const char* kScroll = "newgame_scrollview";
  static constexpr const char* kGoal = "vtl-tdc-confrontation";
  static constexpr double kRemoveAfterHideMs = 200;
  static constexpr double kLivesPopupDelayMs = 50;
  static constexpr int kNoLives = 301;

  struct Context {
    PopupContext ui;  // layouts, filler, sounds
    PopupManager* popups = nullptr;
    Player& player;
    Scenes& scenes;
    KeysManager* keys = nullptr;
    engine::Analytics& analytics;
    ServerAPI* backend = nullptr;
    ABTester* abTester = nullptr;        // none: the layout's own order, no goals
    ConnectionUi* connection = nullptr;  // the social connection step's screens; none: no social path
    // The friends who use the game: callback(isError, list).
    std::function<void(std::function<void(bool, const Value&)>)> playingFriends;
  };

  explicit NewGame(Context context);
  ~NewGame() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // Rebuilds the whole screen (only while shown).
  void refresh();
  void createStaticContent();
  void deleteElements();
  // Creates a match ("random", or a friend match with the backend user userId) and
  // launches it while this screen is current; fails with the server error once
  // its message (and, without lives, the lives popup) has closed.
  Executor createGame(const std::string& kind, const std::string& userId = {});
  void onFacebookButton(std::function<void()> done);
  void showPlayingFriends(std::function<void()> done);
  void hasNoPlayingFriends(std::function<void()> done);
  // Adds a friend link on the backend; failures are only logged.
  void inviteFriend(const std::string& userId);

  // One row record per friend, in list order (the last one closes the card).
  static Value friendRows(const std::vector<std::shared_ptr<User>>& friends, const TextSource* texts);
  // The button order for the A/B value: "A" puts the random opponent on top.
  static Value buttonOrder(const Value& abValue);

  SceneFiller* filler() const { return filler_.get(); }
  SpecialGrid* friendsGrid() const { return grid_.get(); }
  LoadingPopup* loading() const { return loading_.get(); }

 private:
  void registerControls();
  void buildFriends();
  void placeInvite(double y);
  void startMatch(const std::string& kind, const std::string& userId, std::function<void()> done);
  void noLives(Deferred step, const Values& error);
  void openInvitations();
  void achieveGoal() const;
  double layoutNumber(const char* frame, const char* key, double fallback = 0) const;

  Context context_;
  std::unique_ptr<LoadingPopup> loading_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<SpecialGrid> grid_;
  bool shown_ = false;
  engine::TimerId removeTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
