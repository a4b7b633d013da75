#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/ui_context.hpp"

namespace vantrel {

class Animation;
class DecompteLoading;
class Game;
class Scenes;
class SceneFiller;

// The screen between the round set-up and the quiz: both players, their round
// scores, the round and the category over the running category animation, then
// 3-2-1 and the quiz ("game" with {game, currentAnimation}, no effect).
class CountdownLoading final : public engine::Scene {
 public:
  static constexpr const char* kName = "countdownLoading";

  struct Context {
    UiContext ui;
    Scenes& scenes;
    // The match of the `game` parameter (its objectId) among the player's.
    std::function<std::shared_ptr<Game>(const std::string& objectId)> findGame;
    // The title of a category of the catalogue, empty when unknown.
    std::function<std::string(const std::string& playlistId)> categoryTitle;
    std::function<void(const std::string& name)> playSound;
    // The category animation the set-up started, handed over once (nothing when
    // skeletal animations are off).
    std::function<std::shared_ptr<Animation>()> takeHeaderAnimation;
  };

  explicit CountdownLoading(Context context);
  ~CountdownLoading() override;

  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // The header's data for a match: players, round scores, round, category.
  static Value headerData(const Game& game, const std::string& categoryTitle);

  SceneFiller* filler() const { return filler_.get(); }
  DecompteLoading* countdown() const { return countdown_.get(); }
  Animation* animHeader() const { return animHeader_.get(); }

 private:
  void openQuiz();

  Context context_;
  std::unique_ptr<SceneFiller> filler_;
  std::unique_ptr<DecompteLoading> countdown_;
  std::shared_ptr<Animation> animHeader_;
  Value quizParams_;
  engine::ListenerId frameListener_ = 0;
};

}  // namespace vantrel
