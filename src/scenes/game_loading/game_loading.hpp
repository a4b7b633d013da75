#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/scene_library.hpp"
#include "scenes/game_loading/round_set_up.hpp"
#include "ui/ui_context.hpp"

namespace vantrel {

class Animation;
class Game;
class MatchPlayer;
class MovingText;
class Playlist;
class Scenes;
class SceneFiller;
class SpecialGrid;

// The round set-up "game_loading": both players, the category and the round over
// the category's loading animation while RoundSetUp registers the category, reloads
// the round and fetches its previews (one note lit per step) and tips rotate below;
// then "countdownLoading" with the match and the still running animation. A failure
// shows its error and leads home; a round without a known category goes home at once.
class GameLoading final : public engine::Scene {
 public:
  static constexpr const char* kName = "game_loading";
  static constexpr const char* kAvatarsLayout = "game_avatars_layout";
  static constexpr const char* kNotesLayout = "notes_grid";
  static constexpr double kCatBarDelayMs = 150;
  static constexpr double kCatBarMs = 800;
  static constexpr double kFirstTipMs = 200;
  static constexpr const char* kLoadingAnimation = "loading";

  struct Context {
    UiContext ui;
    Scenes& scenes;
    std::function<std::shared_ptr<Game>(const std::string& objectId)> findGame;
    // The catalogue's category of that objectId; null when unknown.
    std::function<const Playlist*(const std::string& objectId)> findPlaylist;
    std::function<void(const std::string& request, const Value& payload, RoundSetUp::Answer answer)> request;
    MatchPlayer& player;
    std::function<void(const std::string& name)> playSound;
    // The error popup for an error record; closed runs once it has gone.
    std::function<void(const Value& error, std::function<void()> closed)> showError;
    std::function<void()> hideNotifications;
    // Hands the running animation to the countdown, which owns it from then on.
    std::function<void(std::shared_ptr<Animation>)> handOverAnimation;
    // The tip texts, read once in the language of the first read.
    std::function<const std::vector<std::string>&()> tips;
  };

  explicit GameLoading(Context context);
  ~GameLoading() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // The header's keys for a match and its category title.
  Value headerData(const Game& game, const std::string& categoryTitle) const;
  // The two display names cut with dots to the widths of the players' header.
  std::pair<std::string, std::string> reduceUsernames(const std::string& player, const std::string& opponent) const;

  SceneFiller* filler() const { return filler_.get(); }
  SpecialGrid* notes() const { return notesGrid_.get(); }
  Animation* animation() const { return animation_.get(); }
  MovingText* tips() const { return movingText_.get(); }
  RoundSetUp* setUp() const { return setUp_.get(); }
  const std::string& drawnAnimation() const { return animName_; }

 private:
  void willShow(const Value& params);
  void didShow();
  void fillContent(const Game& game, const Playlist& playlist);
  void refresh();
  void updateNotes(int k);
  void animCatTopbar();
  void startAnimation();
  void ready();
  void failed(RoundSetUp::Stage stage, const Value& error);
  void goHome();
  void clean();
  void cancelTimers();

  Context context_;
  std::shared_ptr<Game> game_;
  std::optional<std::string> playlistId_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<SpecialGrid> notesGrid_;
  Value notes_ = Value::array();
  double startMs_ = 0;
  std::shared_ptr<Animation> animation_;
  std::string animName_;
  std::unique_ptr<MovingText> movingText_;
  std::shared_ptr<RoundSetUp> setUp_;
  bool noCategory_ = false;
  engine::TimerId txtTimer_ = 0, catBarTimer_ = 0, animTimer_ = 0, homeTimer_ = 0;
  engine::TransitionId catBar_ = 0;
  engine::ListenerId frameListener_ = 0;
};

}  // namespace vantrel
