#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel {

class Game;
class LocalStorage;
class RoundEndAds;
class MatchPlayer;
class ScoresManager;
class User;

// What the end of a round shows and where it leaves to; the quiz screen draws it.
class HandOverView {
 public:
  virtual ~HandOverView() = default;
  virtual void showLoading(bool shown) = 0;
  // The retry question: answer(true) sends again, answer(false) gives up.
  virtual void askRetry(std::function<void(bool retry)> answer) = 0;
  virtual void showError(const Value& error, std::function<void()> closed) = 0;
  virtual void showLevelUp(const Value& card, std::function<void()> closed) = 0;
  virtual void showRate(const std::string& layout, std::function<void()> closed) = 0;
  // Deletes the screen's animations and switches (default transition).
  virtual void leave(const std::string& scene, const Value& params) = 0;
  // The quiz is still the current scene.
  virtual bool stillShown() const = 0;
};

// After the round's fifth answer: queues the result for upload, asks again on a
// failure, and once the backend took it shows the level-up card or the rating
// prompt by their rules before the match board; giving up takes the fifth answer
// back and returns home.
class RoundHandOver {
 public:
  struct Context {
    std::shared_ptr<Game> game;
    ScoresManager& scores;
    MatchPlayer& player;  // saved at every step
    User& profile;        // level, win
    long long& lastSeenRate;
    bool& rateSeenOnce;
    const LocalStorage& settings;  // the rating prompt's counters
    bool alwaysLevelUp = false;
    std::function<void()> finishRound;  // the achievements' round count
    HandOverView& view;
    RoundEndAds* ads = nullptr;  // the full-screen ad after a round taken without level-up
  };

  explicit RoundHandOver(Context context);
  ~RoundHandOver();

  void start();

  // The round's result as it is queued.
  Value roundResult() const;
  bool rateRuleHolds() const;
  bool leveledUp() const { return leveledUp_; }

 private:
  void sendScoreToServer();
  void succeeded(const Value& answer);
  void failed(const Value& error);
  void goToStatsEnd();
  std::optional<long long> newLevel(const Value& answer) const;

  Context ctx_;
  bool leveledUp_ = false;
  bool left_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
