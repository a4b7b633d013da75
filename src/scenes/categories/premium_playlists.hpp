/*
 * Declares a scene that feeds one category list to two grids and owns both along with its header.
 * Its context is borrowed: the player and the scene switcher are used from callbacks and must
 * outlive it.
 */
#pragma once

#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class Game;
class KeysManager;
class Player;
class PopupManager;
class SceneFiller;
class Scenes;
class SpecialGrid;

// One row of coin-priced categories shown twice: a sideways strip at the top and a
// grid of four columns below, padded with blank cells to whole lines.
class PremiumPlaylists final : public engine::Scene {
 public:
  static constexpr const char* kName = "premium_playlists";
  static constexpr const char* kLayout = "premium_playlists";
  static constexpr const char* kHugeLayout = "categories_grid_huge";
  static constexpr const char* kPage = "all_screen_scrollview";
  static constexpr const char* kStrip = "recommended_scrollview";
  static constexpr const char* kGridGroup = "vertical_cover_grid";
  // Code passed to the error popup when the round cannot generate any categories.
  static constexpr int kNoFreeCategories = -101;

  struct Context {
    PopupContext ui;
    // May be null: taps then play their sound but open nothing, and the error for missing
    // categories is not shown.
    PopupManager* popups = nullptr;
    Player& player;
    Scenes& scenes;
    // May be null, in which case create subscribes to no keys.
    KeysManager* keys = nullptr;
  };

  explicit PremiumPlaylists(Context context);
  ~PremiumPlaylists() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // Needs the filler made by create, which show checks before calling. Replaces both grids and
  // pads the stored categories.
  void refresh(Game& game);

  SceneFiller* filler() const { return filler_.get(); }
  SpecialGrid* strip() const { return strip_.get(); }
  SpecialGrid* grid() const { return grid_.get(); }
  // The list of the last show, padded.
  const Value& categories() const { return categories_; }

 private:
  void destroyGrids();
  void goBack();
  void tapped(int cell);
  double frameNumber(const char* frame, const char* key, const char* layout) const;

  Context context_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<SpecialGrid> strip_, grid_;
  Value categories_ = Value::array();
  std::string gameId_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
