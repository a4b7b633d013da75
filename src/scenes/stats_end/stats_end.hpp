#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"
#include "engine/scene/scene_library.hpp"
#include "scenes/stats_end/board_rules.hpp"
#include "ui/popup/popup.hpp"

namespace engine {
class Analytics;
class Image;
class Text;
}  // namespace engine

namespace vantrel {

class Game;
class KeysManager;
class LoadingPopup;
class MatchPlayer;
class PopupManager;
class Round;
class SceneFiller;
class Scenes;

// The board of one match "stats_end": both players, one bar per round played with
// the category and both scores, the your-turn or waiting box on the next slot and
// the buttons play, next game, surrender, chat, opponent profile and home. After
// the player's round it animates that round's bar and opens its summary; an ended
// match opens its result card at every show.
class StatsEnd final : public engine::Scene {
 public:
  static constexpr const char* kName = "stats_end";
  static constexpr const char* kLayout = "statsEnd";
  static constexpr int kSlots = 6;
  static constexpr double kSummaryAfterLevelUpMs = 1500;
  static constexpr double kDestroyAfterHideMs = 100;

  using RequestAnswer = std::function<void(bool isError, const Value& data)>;

  struct Context {
    PopupContext ui;
    Scenes& scenes;
    PopupManager* popups = nullptr;  // confirmation, summary, result card, errors
    KeysManager* keys = nullptr;
    engine::Analytics& analytics;
    MatchPlayer& player;
    std::function<std::shared_ptr<Game>(const std::string& objectId)> findGame;
    std::function<std::vector<std::shared_ptr<Game>>()> games;  // the player's matches
    // The title of a category the catalogue knows.
    std::function<std::optional<std::string>(const std::string& playlistId)> categoryTitle;
    // A named backend request ("game/forfait").
    std::function<void(const std::string& name, const Value& payload, RequestAnswer answer)> request;
    std::function<void()> launchAchievements;  // the achievements' queued banners
    // The rating prompt's round count is reached at the end of the next round.
    std::function<void()> rateCountReached;
  };

  explicit StatsEnd(Context context);
  ~StatsEnd() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  void refresh(bool loading, bool animate);
  void postRefresh(bool loading);
  void refreshBtns(const boardRules::Buttons& buttons);
  // True when it is not the player's turn here and another match awaits the player.
  bool otherMatchAwaits() const;
  void forfaitMatch();
  void endGame(bool openedWithoutAnimation);
  void destroyTableaux();

  SceneFiller* filler() const { return filler_.get(); }
  const std::shared_ptr<Game>& game() const { return game_; }
  // The drawn objects of slot i (1 to 6); null where nothing is drawn.
  engine::Image* blueBox(int slot) const;
  engine::Image* cursor(int slot) const;
  engine::Text* ownScore(int slot) const;
  engine::Text* opponentScore(int slot) const;
  engine::Text* boxText() const { return boxText_.get(); }
  double travel() const { return travel_; }

 private:
  struct Slot {
    std::shared_ptr<engine::Image> grey, blue, cursor;
    std::shared_ptr<engine::Text> mine, theirs;
  };

  void registerHandlers();
  void registerSlotTaps();
  void drawSlots();
  void drawSlot(int i, Round& round);
  void drawBoxes();
  void animateBar(int slot);
  void leaveForHome();
  // fromTap: a slot was tapped (the queued achievements wait for the summary after a round).
  void openSummary(int roundIndex, bool fromTap);
  void openSummaryAfterRound();
  void tapSlotForSummary(int slot);
  void setNextGameEnabled(bool enabled);
  void playButtonSound() const;
  std::string words(const std::string& key) const;
  Value frameOf(const std::string& name) const;
  bool stillCurrent() const;

  Context context_;
  std::unique_ptr<LoadingPopup> loading_;
  std::shared_ptr<Game> game_;
  Value params_ = Value::object();
  bool animate_ = false;
  bool leveledUp_ = false;
  bool hidden_ = true;
  bool leaving_ = false;
  std::string titles_[kSlots];
  std::unique_ptr<SceneFiller> filler_;
  Slot slots_[kSlots];
  std::shared_ptr<engine::Image> boxGrey_;
  std::shared_ptr<engine::Text> boxText_;
  double travel_ = 0;
  engine::TimerId summaryTimer_ = 0, destroyTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
