/*
 * Takes a finished round from its stored answers to the next scene. start() sends the result, and
 * the reply leads either to succeeded(), which updates the counters and picks a card, a prompt or
 * the direct way out, or through the retry question back to sending or on to failed(). Callbacks
 * that run later hold a weak reference to alive_ and test it before touching this object, which
 * may be gone by then. Both exits set left_, so the scene is left once.
 */
#include "scenes/quiz/round_hand_over.hpp"

#include <optional>

#include "core/local_storage.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/round.hpp"
#include "model/scores_manager.hpp"
#include "model/user.hpp"
#include "online/ads_manager.hpp"

namespace vantrel {

namespace {

std::optional<double> numberOf(const Value& v) {
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

}  // namespace

RoundHandOver::RoundHandOver(Context context) : ctx_(std::move(context)) {}

RoundHandOver::~RoundHandOver() { *alive_ = false; }

// Player indexes start at 1 while the score arrays start at 0, hence the subtraction. Unanswered
// records are skipped, so scoreData can be shorter than the list; without a current round it is
// empty, with an empty roundId and default jokers.
Value RoundHandOver::roundResult() const {
  const Game& game = *ctx_.game;
  const Round* round = game.getCurrentRound();
  Value scoreData = Value::array();
  if (round) {
    for (const AnswerRecord& r : round->scores[game.playerIndex - 1]) {
      if (!r.answered) continue;
      scoreData.push_back(
          {{"score", r.score}, {"time", r.time}, {"isGood", r.isGood}, {"answer", r.answer.value_or("")}});
    }
  }
  return {{"roundNumber", game.currentRound},
          {"gameId", game.objectId},
          {"roundId", round ? round->objectId : std::string()},
          {"scoreData", scoreData},
          {"jokers", round ? round->jokers.toValue() : Jokers{}.toValue()}};
}

void RoundHandOver::start() { sendScoreToServer(); }

void RoundHandOver::sendScoreToServer() {
  ctx_.view.showLoading(true);
  std::weak_ptr<bool> alive = alive_;
  ctx_.scores.addScore(roundResult(), [this, alive](bool isError, const Value& data, const RoundResult&) {
    if (alive.expired()) return;
    ctx_.view.showLoading(false);
    if (!isError) {
      ctx_.player.save();
      succeeded(data);
      return;
    }
    // The answer to the retry question can come after this callback has returned, when the
    // reference data may no longer be valid, so the error is copied.
    const Value error = data;
    ctx_.view.askRetry([this, alive, error](bool retry) {
      if (alive.expired()) return;
      if (retry) {
        sendScoreToServer();
        return;
      }
      ctx_.player.save();  // the coins paid for jokers stay spent
      ctx_.scores.giveUp(ctx_.game->objectId);
      failed(error);
    });
  });
}

// Reads the player's own side of the reply, whether or not it is wrapped in "result". A level that
// is missing or not a number gives nullopt, which succeeded() treats as unchanged unless
// alwaysLevelUp is set.
std::optional<long long> RoundHandOver::newLevel(const Value& answer) const {
  const Value& result = field(answer, "result").is_object() ? answer["result"] : answer;
  const Value& mine = field(result, ctx_.game->playerIndex == 2 ? "player2" : "player1");
  const auto level = numberOf(field(mine, "level"));
  if (!level) return std::nullopt;
  return static_cast<long long>(*level);
}

bool RoundHandOver::rateRuleHolds() const {
  const auto rounds = numberOf(ctx_.settings.getKey("nbRoundsBeforeRate")).value_or(4);
  const auto sessions = numberOf(ctx_.settings.getKey("nbSessionsBeforeRate")).value_or(3);
  const auto launches = numberOf(ctx_.settings.getKey("numberOfAppLaunches"));
  // Without a numeric launch count the prompt stays off. With the defaults and hasRated unset,
  // lastSeenRate 4 with 3 launches passes, while 3 with 10 launches does not.
  return ctx_.lastSeenRate >= rounds && !truthy(ctx_.settings.getKey("hasRated")) && launches && *launches >= sessions;
}

void RoundHandOver::succeeded(const Value& answer) {
  if (ctx_.finishRound) ctx_.finishRound();
  Game& game = *ctx_.game;
  if (Round* round = game.getCurrentRound()) {
    // A tie does not count. The count goes up before rateRuleHolds() is asked, so this round can
    // be the one that brings up the prompt.
    if (round->getScore(game.playerIndex) > round->getScore(game.opponentIndex)) ++ctx_.lastSeenRate;
  }
  leveledUp_ = false;
  const std::optional<long long> level = newLevel(answer);
  const bool changed = ctx_.alwaysLevelUp || (level && *level != ctx_.profile.level);
  if (changed) {
    const User* me = game.players[game.playerIndex - 1].get();
    const long long next = level.value_or(ctx_.profile.level + 1);
    // Built before profile.level is overwritten, so lvl_1 is the old level: 4 in the profile and 5
    // in the reply give a card from 4 to 5.
    const Value card = {{"lvl_1", ctx_.profile.level},
                        {"lvl_2", next},
                        {"avatar", me ? me->picture : std::string()},
                        {"objectId", me && me->objectId ? *me->objectId : std::string()}};
    ctx_.profile.level = next;
    leveledUp_ = true;
    std::weak_ptr<bool> alive = alive_;
    ctx_.view.showLevelUp(card, [this, alive] {
      if (alive.expired()) return;
      ++ctx_.profile.win;
      ctx_.player.save();
      // A late or repeated closing report must not switch twice.
      if (ctx_.view.stillShown()) goToStatsEnd();
    });
    return;
  }
  if (ctx_.ads) ctx_.ads->afterRound();
  if (rateRuleHolds()) {
    std::weak_ptr<bool> alive = alive_;
    ctx_.view.showRate(ctx_.rateSeenOnce ? "rate_later_double_layout" : "rate_later_solo_layout", [this, alive] {
      if (alive.expired()) return;
      ++ctx_.profile.win;
      ctx_.lastSeenRate = 0;
      ctx_.player.save();
      goToStatsEnd();
    });
    return;
  }
  goToStatsEnd();
}

void RoundHandOver::goToStatsEnd() {
  if (left_) return;
  left_ = true;
  ctx_.view.leave("stats_end", {{"game", ctx_.game->objectId}, {"animate", true}, {"leveledUp", leveledUp_}});
  ctx_.player.save();
}

void RoundHandOver::failed(const Value& error) {
  std::weak_ptr<bool> alive = alive_;
  ctx_.view.showError(error, [this, alive] {
    if (alive.expired() || left_) return;
    Game& game = *ctx_.game;
    if (Round* round = game.getCurrentRound()) {
      auto& mine = round->scores[game.playerIndex - 1];
      if (!mine.empty()) {
        // The player plays the last question again later.
        AnswerRecord& last = mine.back();
        last.answered = false;
        last.score = 0;
        last.time = 0;
      }
    }
    game.status = "in_progress";
    left_ = true;
    ctx_.view.leave("home", nullptr);
  });
}

}  // namespace vantrel
