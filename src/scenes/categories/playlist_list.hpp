#pragma once

#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class KeysManager;
class Player;
class PopupManager;
class SceneFiller;
class Scenes;
class TableList;

// A row of coin-priced categories as a plain vertical list; a row opens the price popup.
class PlaylistList final : public engine::Scene {
 public:
  static constexpr const char* kName = "playlist_list";
  static constexpr const char* kLayout = "playlist_scene";
  static constexpr const char* kRowLayout = "playlist_list";

  struct Context {
    PopupContext ui;
    PopupManager* popups = nullptr;
    Player& player;
    Scenes& scenes;
    KeysManager* keys = nullptr;
  };

  explicit PlaylistList(Context context);
  ~PlaylistList() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  void refresh();
  // One row record per category: top, middle and bottom pictures, the shadow under the last.
  static Value rows(const Value& categories);

  SceneFiller* filler() const { return filler_.get(); }
  TableList* list() const { return list_.get(); }

 private:
  void goBack();

  Context context_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<TableList> list_;
  Value categories_ = Value::array();
  std::string gameId_;
  std::string prevScene_ = "choose_category";
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
