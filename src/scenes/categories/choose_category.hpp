#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/anim/transitions.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/popup/popup.hpp"

namespace engine {
class Analytics;
}

namespace vantrel {

class ABTester;
class Game;
class KeysManager;
class LocalStorage;
class Player;
class PopupManager;
class SceneFiller;
class Scenes;
class SpecialGrid;

// Where the player picks the category of a round he starts: three free categories
// as big buttons (the match's proposals, else a draw kept for this choice) and two
// sideways rows of coin-priced ones, his country's and those offered everywhere.
// The first visit covers it with a two-step tutorial.
class ChooseCategory final : public engine::Scene {
 public:
  static constexpr const char* kName = "choose_category";
  static constexpr const char* kLayout = "choose_category";
  static constexpr const char* kButtonsLayout = "categories_buttons";
  static constexpr const char* kPage = "all_screen_scrollview";
  static constexpr const char* kTutoKey = "tutoCategory";
  static constexpr double kBounceMs = 375;
  static constexpr int kNoFreeCategories = -101;

  struct Context {
    PopupContext ui;
    PopupManager* popups = nullptr;
    Player& player;
    Scenes& scenes;
    KeysManager* keys = nullptr;
    engine::Analytics& analytics;
    ABTester* abTester = nullptr;  // none: prices keep a multiplier of 1
    LocalStorage& settings;
    std::shared_ptr<const Value> countries;  // country code -> display name
  };

  explicit ChooseCategory(Context context);
  ~ChooseCategory() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // Settles the free categories and builds both rows and the free buttons.
  void refresh(Game& game);
  // The pick of free button index (from 1).
  void playlistChosen(int index);
  // Tutorial step 1 or 2; any other step ends it.
  void switchTutoStep(int step);
  void animateBulleTutoCategory(int n);

  Value screenData() const;

  SceneFiller* filler() const { return filler_.get(); }
  SpecialGrid* freeButtons() const { return buttons_.get(); }
  SpecialGrid* countryRow() const { return countryRow_.get(); }
  SpecialGrid* worldRow() const { return worldRow_.get(); }
  const Value& countryCells() const { return countryCells_; }
  const Value& worldCells() const { return worldCells_; }
  int tutoStep() const { return tutoStep_; }

 private:
  void registerControls();
  void applyScreenData();
  void applyPriceMultiplier();
  void destroyGrids();
  void stopBounces();
  void removeTapCatcher();
  void bounce(int n, bool down);
  void openPremium(const Value& cells);
  std::shared_ptr<Game> currentGame() const;
  double frameNumber(const char* frame, const char* key, const char* layout = kLayout) const;

  Context context_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<SpecialGrid> buttons_, countryRow_, worldRow_;
  Value countryCells_ = Value::array(), worldCells_ = Value::array();
  std::string gameId_;
  int tutoStep_ = 1;
  bool tutoDue_ = false;
  int bubble_ = 0;  // the bubble shown: 1, 2, or none
  bool tapCatcherGone_ = false;
  std::vector<engine::TransitionId> bounces_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
