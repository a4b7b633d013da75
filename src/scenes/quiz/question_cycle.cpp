/*
 * Drives one question after another through timers: setUp shuffles the rows, start opens the taps
 * and jokers, and answerQuestion closes the question and schedules the next setUp until the round
 * is finished. Taps and the time-out both end in answerQuestion, where closed_ lets only the first
 * one through. The used_ flags lock the jokers outside the live part of a question and after a
 * purchase. Each timer captures this, so stop must cancel them all before the object goes.
 */
#include "scenes/quiz/question_cycle.hpp"

#include <algorithm>
#include <cmath>

#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/question.hpp"
#include "model/round.hpp"
#include "scenes/quiz/quiz_rules.hpp"

namespace vantrel {

namespace {

// Joker values start at 1 and array places at 0, so cheat (3) uses place 2.
std::size_t slot(Joker joker) { return static_cast<std::size_t>(joker) - 1; }

}  // namespace

QuestionCycle::QuestionCycle(Context context) : ctx_(std::move(context)) {}

QuestionCycle::~QuestionCycle() { stop(); }

// An id of 0 means that nothing is pending. One-shot callbacks clear their own id first, so a
// spent timer is not cancelled later.
void QuestionCycle::cancel(engine::TimerId& timer) {
  if (timer) ctx_.loop.cancel(timer);
  timer = 0;
}

void QuestionCycle::stop() {
  for (engine::TimerId* t : {&startTimer_, &timeOutTimer_, &tenthsTimer_, &rewindTimer_, &pauseTimer_, &outroTimer_}) {
    cancel(*t);
  }
  live_ = false;
}

// Both ends are included, so callers subtract 1 to index the rows.
int QuestionCycle::draw(int n) { return std::uniform_int_distribution<int>(1, n)(ctx_.random); }

void QuestionCycle::begin() { setUp(); }

void QuestionCycle::setUp() {
  // Clears leftovers of the previous question and turns taps off until start.
  stop();
  closed_ = false;
  rewinding_ = false;
  doubleChance_ = false;
  ctx_.player.setJustPlayed(true);
  question_ = ctx_.game->getCurrentQuestion();
  rows_.clear();
  if (question_) {
    rows_.push_back({question_->good});
    for (const std::string& bad : question_->bad) rows_.push_back({bad});
  }
  // Fisher-Yates from the last position down.
  for (int n = static_cast<int>(rows_.size()); n >= 2; --n) std::swap(rows_[n - 1], rows_[draw(n) - 1]);
  // Jokers stay locked during the opening animation; start unlocks them.
  lockEverything();
  ctx_.view.questionSetUp(rows_);
  startTimer_ = ctx_.loop.performWithDelay(quiz::kAnimMs, [this] {
    startTimer_ = 0;
    start();
  });
  // The window starts at the set-up and so includes the opening animation: of 10 400 ms, 400 pass
  // before taps are live, which leaves 10 000 to answer.
  timeOutTimer_ = ctx_.loop.performWithDelay(quiz::kQuestionWindowMs, [this] {
    timeOutTimer_ = 0;
    answerQuestion(quiz::kTimeOutRow, true);
  });
}

void QuestionCycle::start() {
  live_ = true;
  startClock();
  used_ = {false, false, false};
  ctx_.view.jokersChanged();
  ctx_.view.questionStarted();
}

void QuestionCycle::startClock() {
  rewinding_ = false;
  startTime_ = ctx_.loop.now();
  tenthsTimer_ = ctx_.loop.performWithDelay(
      quiz::kTenthMs,
      [this](const engine::TimerEvent& e) {
        // The last tick ends the repeating timer by itself, so its id is forgotten here.
        if (e.count >= quiz::kTenthTicks) tenthsTimer_ = 0;
        // Computed from the elapsed time and not from the tick count, so a late tick still shows
        // the right tenth.
        const int deltaTimer = static_cast<int>(std::floor((ctx_.loop.now() - startTime_) / quiz::kTenthMs));
        ctx_.view.tenths(quiz::tenthsText(deltaTimer));
      },
      quiz::kTenthTicks);
}

void QuestionCycle::stopClock() { cancel(tenthsTimer_); }

bool QuestionCycle::tap(int row) {
  // live_ stays true after a close; closed_ is what refuses taps from then on.
  if (!live_ || row < 1 || row > static_cast<int>(rows_.size()) || rows_[row - 1].removed) return false;
  if (doubleChance_) return doubleChanceAnswer(row);
  return answerQuestion(row, false);
}

bool QuestionCycle::answerQuestion(int index, bool revealAll) {
  // Refuses a second close, and any answer while the clock is being rewound.
  if (closed_ || rewinding_) return false;
  lockEverything();
  closed_ = true;
  // A time-out can come while a double chance is still waiting for its tap, so it is switched off
  // here too.
  if (doubleChance_) {
    doubleChance_ = false;
    ctx_.view.doubleChanceChanged(false);
  }
  Round* round = ctx_.game->getCurrentRound();
  std::string opponentPick;
  if (round) {
    const AnswerRecord* theirs = round->record(ctx_.game->opponentIndex, round->currentQuestion);
    if (theirs && theirs->answered && theirs->answer) opponentPick = *theirs->answer;
  }
  const std::string good = question_ ? question_->good : std::string();
  for (int i = 1; i <= static_cast<int>(rows_.size()); ++i) {
    AnswerRow& row = rows_[i - 1];
    row.opponentPick = !opponentPick.empty() && row.answer == opponentPick;
    // The good row is marked even when another was tapped. If row 2 is tapped and wrong, it
    // becomes FAIL, the good row SUCCESS, and the others keep their state unless revealAll is set.
    if (row.answer == good) {
      row.state = Status::SUCCESS;
      if (i == index) ctx_.view.sound("correctAnswer");
    } else if (i == index || revealAll) {
      row.state = Status::FAIL;
      ctx_.view.sound("wrongAnswer");
    }
  }

  QuestionClose close;
  close.seconds = (ctx_.loop.now() - startTime_) / 1000.0;
  // A tapped row is below 10. A time-out skips this and keeps the defaults: row 0, FAIL and an
  // empty answer.
  if (index < 10) {
    close.row = index;
    close.recorded = rows_[index - 1].state;
    close.answer = rows_[index - 1].answer;
  }
  // The result goes into the match before the save below, so the save includes it.
  close.roundFinished = ctx_.game->finishQuestion(close.seconds, close.recorded, close.answer);
  stopClock();
  ctx_.player.save();
  cancel(timeOutTimer_);
  ctx_.view.questionClosed(close, rows_);
  if (close.roundFinished) {
    ctx_.view.roundFinished();
    return true;
  }
  // The next question waits for two timers in a row, the pause to read the answers and then the
  // outro. A finished round returns above and schedules neither.
  pauseTimer_ = ctx_.loop.performWithDelay(quiz::kAnswerPauseMs, [this] {
    pauseTimer_ = 0;
    ctx_.view.outro();
    ctx_.player.save();
    outroTimer_ = ctx_.loop.performWithDelay(quiz::kAnimMs, [this] {
      outroTimer_ = 0;
      setUp();
    });
  });
  return true;
}

// The first tap uses up the chance. A right answer closes the question as usual; a wrong one only
// removes its row, while the clock and the time-out run on for the second tap.
bool QuestionCycle::doubleChanceAnswer(int index) {
  if (closed_) return false;
  doubleChance_ = false;
  ctx_.view.doubleChanceChanged(false);
  AnswerRow& row = rows_[index - 1];
  if (question_ && row.answer == question_->good) return answerQuestion(index, false);
  row.state = Status::FAIL;
  row.removed = true;
  ctx_.view.sound("wrongAnswer");
  ctx_.view.doubleChanceMissed(index, rows_);
  return true;
}

// Coins and price are read at each call, so the result follows a change of either.
bool QuestionCycle::jokerLocked(Joker joker) const { return used_[slot(joker)] || ctx_.coins() < ctx_.price(joker); }

bool QuestionCycle::buyJoker(Joker joker) {
  if (!useBonus(joker)) return false;
  if (Round* round = ctx_.game->getCurrentRound()) countJoker(round->jokers, joker);
  return true;
}

bool QuestionCycle::useBonus(Joker joker) {
  // Read once, so the amount checked is the amount paid. A price equal to the balance is accepted:
  // 30 coins buy a joker at 30 and leave 0.
  const long long price = ctx_.price(joker);
  if (price > ctx_.coins()) return false;
  // Applied before paying, so a refused joker costs nothing.
  if (!applyJoker(joker)) return false;
  ctx_.addCoins(-price);
  ctx_.view.coinsChanged(ctx_.coins());
  // Locks the other two as well, which is what limits a question to one joker.
  lockEverything();
  return true;
}

bool QuestionCycle::applyJoker(Joker joker) {
  // The flags are also set before the start and after a close, so this check refuses purchases
  // then too.
  if (used_[slot(joker)]) return false;
  switch (joker) {
    case Joker::bomb:
      fiftyFifty();
      break;
    case Joker::timer:
      rewind();
      break;
    case Joker::cheat:
      doubleChance_ = true;
      ctx_.view.doubleChanceChanged(true);
      break;
  }
  used_[slot(joker)] = true;
  return true;
}

void QuestionCycle::fiftyFifty() {
  if (!question_) return;
  const int n = static_cast<int>(rows_.size());
  std::vector<int> picked;
  // Draws until two different wrong rows are found; the good answer and repeats are drawn again.
  while (picked.size() < 2) {
    const int i = draw(n);
    if (rows_[i - 1].answer != question_->good && std::find(picked.begin(), picked.end(), i) == picked.end())
      picked.push_back(i);
  }
  for (int i : picked) rows_[i - 1].removed = true;
  ctx_.view.rowsRemoved(picked);
}

void QuestionCycle::rewind() {
  // Without this cancel the question could expire during the rewind.
  cancel(timeOutTimer_);
  stopClock();
  rewinding_ = true;
  ctx_.view.rewindStarted();
  rewindTimer_ = ctx_.loop.performWithDelay(quiz::kRewindMs, [this] {
    rewindTimer_ = 0;
    // Clears rewinding_, so answers count again, and resets the start time: the recorded seconds
    // run from the end of the rewind.
    startClock();
    timeOutTimer_ = ctx_.loop.performWithDelay(quiz::kQuestionWindowMs, [this] {
      timeOutTimer_ = 0;
      answerQuestion(quiz::kTimeOutRow, true);
    });
    ctx_.view.rewindEnded();
  });
}

void QuestionCycle::lockEverything() {
  // The view is told straight after, so it can redraw the jokers as locked.
  used_ = {true, true, true};
  ctx_.view.jokersChanged();
}

}  // namespace vantrel
