#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/anim/transitions.hpp"
#include "engine/scene/scene_library.hpp"
#include "scenes/quiz/question_cycle.hpp"
#include "scenes/quiz/round_hand_over.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Files;
}

namespace vantrel {

class Animation;
class Game;
class LocalStorage;
class MatchPlayer;
class PopupHooks;
class Scenes;
class SceneFiller;
class SpecialGrid;

// The quiz screen "game": the round's five questions one after the other over a
// QuestionCycle (which keeps the time), with the answer rows, the progress row and
// its clock, the scores, the coins and the three jokers; after the fifth answer a
// RoundHandOver uploads the round and leaves.
class QuizScreen final : public engine::Scene, public QuizView, public HandOverView {
 public:
  static constexpr const char* kName = "game";
  static constexpr const char* kMarkerFile = "has_played";

  struct Context {
    UiContext ui;
    Scenes& scenes;
    const engine::Files& files;
    std::function<std::shared_ptr<Game>(const std::string& objectId)> findGame;
    MatchPlayer& player;
    std::function<long long()> coins;
    std::function<void(long long)> addCoins;
    const LocalStorage& settings;  // joker prices
    std::function<void(const std::string& name)> playSound;
    // The question's preview from the temporary folder; stopPreview ends and frees it.
    std::function<void(const std::string& file)> playPreview;
    std::function<void()> stopPreview;
    PopupHooks* popups = nullptr;
    // The end of the round for a match, drawn by this screen.
    std::function<std::unique_ptr<RoundHandOver>(std::shared_ptr<Game>, HandOverView&)> makeHandOver;
    // The waiting overlay "sending_score" while the round's result uploads.
    std::function<void(bool shown)> sendingScore;
    // Whether a popup of that name can open; one that cannot counts as closed at once.
    std::function<bool(const std::string& popup)> canOpen;
  };

  explicit QuizScreen(Context context);
  ~QuizScreen() override;

  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  QuestionCycle* cycle() const { return cycle_.get(); }
  SceneFiller* filler() const { return filler_.get(); }
  SpecialGrid* answers() const { return answers_.get(); }
  SpecialGrid* progress() const { return progress_.get(); }
  SpecialGrid* stars() const { return stars_.get(); }
  Animation* headerAnimation() const { return headerAnim_.get(); }
  Animation* categoryAnimation() const { return categoryAnim_.get(); }

  // QuizView
  void questionSetUp(const std::vector<AnswerRow>& rows) override;
  void questionStarted() override;
  void tenths(const std::string& text) override;
  void jokersChanged() override;
  void coinsChanged(long long coins) override;
  void rowsRemoved(const std::vector<int>& rows) override;
  void rewindStarted() override;
  void rewindEnded() override;
  void doubleChanceChanged(bool active) override;
  void doubleChanceMissed(int row, const std::vector<AnswerRow>& rows) override;
  void sound(const std::string& name) override;
  void questionClosed(const QuestionClose& close, const std::vector<AnswerRow>& rows) override;
  void outro() override;
  void roundFinished() override;

  // HandOverView
  void showLoading(bool shown) override;
  void askRetry(std::function<void(bool retry)> answer) override;
  void showError(const Value& error, std::function<void()> closed) override;
  void showLevelUp(const Value& card, std::function<void()> closed) override;
  void showRate(const std::string& layout, std::function<void()> closed) override;
  void leave(const std::string& scene, const Value& params) override;
  bool stillShown() const override;

 private:
  void enterScene();
  Value rowData(const std::vector<AnswerRow>& rows) const;
  void refreshRows(const std::vector<AnswerRow>& rows);
  void refreshProgressBars();
  void startBar();
  void showScores(bool count);
  void tidy();
  void createAnims();
  void destroyAnims();
  void centreJokerLabels();
  void resizeCoinsBackground();
  void boopAnimGrid(int question);
  void drawAnimEndQuestion();
  void deleteNiceAnim();
  void pulseDoubleChance();
  void stopDoubleChancePulse();

  Context context_;
  std::shared_ptr<Game> game_;
  std::string gameId_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<SpecialGrid> answers_, progress_;
  std::unique_ptr<QuestionCycle> cycle_;
  std::unique_ptr<RoundHandOver> handOver_;
  engine::TransitionId bar_ = 0;
  std::string opponentAvatar_, opponentId_;
  std::string animFolder_;
  std::shared_ptr<Animation> headerAnim_, categoryAnim_;
  std::shared_ptr<SpecialGrid> stars_;
  std::vector<engine::TransitionId> streakMoves_;
  engine::TimerId streakTimer_ = 0, pulseTimer_ = 0, rewindTimer_ = 0;
  // Ids of the running half of a beat, shared with the beat's own callbacks.
  std::shared_ptr<engine::TransitionId> pulse_ = std::make_shared<engine::TransitionId>(0);
  std::shared_ptr<engine::TransitionId> rewindPulse_ = std::make_shared<engine::TransitionId>(0);
  engine::ListenerId frameListener_ = 0;
};

}  // namespace vantrel
