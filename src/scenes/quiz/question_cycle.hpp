#pragma once

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/enums.hpp"
#include "engine/core/loop.hpp"
#include "scenes/quiz/jokers.hpp"

namespace vantrel {

class Game;
class MatchPlayer;
class Question;

// One answer of the question on screen (rows are numbered from 1 in grid order).
struct AnswerRow {
  std::string answer;
  Status state = Status::NONE;
  bool opponentPick = false;  // the opponent's earlier answer to this question
  bool removed = false;       // taken away by the bomb or a missed double chance: no area, no tap
};

// What closed a question, as the screen shows it.
struct QuestionClose {
  int row = 0;  // the tapped row, 0 for a time-out
  Status recorded = Status::FAIL;
  std::string answer;
  double seconds = 0;  // from the question's start
  bool roundFinished = false;
};

// What the screen draws of the cycle. Every call comes from the loop's timers or
// from a call of the screen itself; nothing is drawn here.
class QuizView {
 public:
  virtual ~QuizView() = default;
  virtual void questionSetUp(const std::vector<AnswerRow>& /*rows*/) {}
  virtual void questionStarted() {}
  virtual void tenths(const std::string& /*text*/) {}
  virtual void jokersChanged() {}
  virtual void coinsChanged(long long /*coins*/) {}
  virtual void rowsRemoved(const std::vector<int>& /*rows*/) {}
  virtual void rewindStarted() {}
  virtual void rewindEnded() {}
  virtual void doubleChanceChanged(bool /*active*/) {}
  virtual void doubleChanceMissed(int /*row*/, const std::vector<AnswerRow>& /*rows*/) {}
  virtual void sound(const std::string& /*name*/) {}
  virtual void questionClosed(const QuestionClose& /*close*/, const std::vector<AnswerRow>& /*rows*/) {}
  virtual void outro() {}
  virtual void roundFinished() {}
};

// The quiz's question cycle on the loop's clock: set-up (rows in random order), the
// start 400 ms later (taps live, clock and tenths), the close by a tap or the
// time-out 10 400 ms after the set-up, the pause and outro, the next set-up 1900 ms
// after a close; one close per question; the jokers, one per question.
class QuestionCycle {
 public:
  struct Context {
    engine::Loop& loop;
    std::shared_ptr<Game> game;
    MatchPlayer& player;
    std::function<long long()> coins;
    std::function<void(long long)> addCoins;
    std::function<long long(Joker)> price;  // read each time it is needed
    std::mt19937_64& random;
    QuizView& view;
  };

  explicit QuestionCycle(Context context);
  ~QuestionCycle();
  QuestionCycle(const QuestionCycle&) = delete;
  QuestionCycle& operator=(const QuestionCycle&) = delete;

  // Sets up the match's current question.
  void begin();
  // Cancels every pending timer: nothing fires afterwards.
  void stop();

  // A tap on row 1 to 4: false when it does nothing.
  bool tap(int row);
  // A tap on a joker's touch zone: true when it was bought (paid, applied, counted).
  bool buyJoker(Joker joker);

  // Locked jokers show their locked picture: used this question or too dear.
  bool jokerLocked(Joker joker) const;
  bool closed() const { return closed_; }
  bool rewinding() const { return rewinding_; }
  bool tapsLive() const { return live_; }
  bool doubleChanceActive() const { return doubleChance_; }
  const std::vector<AnswerRow>& rows() const { return rows_; }
  const Question* question() const { return question_; }
  double startTime() const { return startTime_; }

 private:
  void setUp();
  void start();
  void startClock();
  void stopClock();
  bool answerQuestion(int index, bool revealAll);
  bool doubleChanceAnswer(int index);
  bool useBonus(Joker joker);
  bool applyJoker(Joker joker);
  void fiftyFifty();
  void rewind();
  void lockEverything();
  void cancel(engine::TimerId& timer);
  int draw(int n);

  Context ctx_;
  const Question* question_ = nullptr;
  std::vector<AnswerRow> rows_;
  std::array<bool, 3> used_{true, true, true};
  bool doubleChance_ = false;
  bool closed_ = false;
  bool rewinding_ = false;
  bool live_ = false;
  double startTime_ = 0;
  engine::TimerId startTimer_ = 0, timeOutTimer_ = 0, tenthsTimer_ = 0, rewindTimer_ = 0, pauseTimer_ = 0,
                  outroTimer_ = 0;
};

}  // namespace vantrel
