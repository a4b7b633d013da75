/*
 * Turns the state of a match into plain values for the board: bar positions, button states, slot
 * texts, the extra box and which slots react to a tap. The functions keep no state of their own
 * and take sides as 1-based indexes, subtracting one for array access. boxesOf() has to run before
 * the touch zone checks, because they test its lastWithContent.
 */
#include "scenes/stats_end/board_rules.hpp"

#include "model/game.hpp"
#include "model/round.hpp"

namespace vantrel::boardRules {

namespace {

constexpr int kSlots = 6;

bool answeredFirst(const Round& round, int side) {
  const AnswerRecord* r = round.record(side, 1);
  return r && r->answered;
}

const Round* lastRound(const Game& game) { return game.rounds.empty() ? nullptr : game.rounds.back().get(); }

}  // namespace

Bar barOf(long long mine, long long theirs, bool opponentAnswered, double travel) {
  if (!opponentAnswered) return {mine == 0 ? -travel : 0.5, true};
  // Own zero points still show a sliver against a scoring opponent.
  const double m = mine == 0 ? 1 : static_cast<double>(mine);
  // With travel 50, 300 against 100 gives a share of 0.75 and a position of 25; 0 against 99 gives
  // 0.01 and -49.
  double share = m / (m + static_cast<double>(theirs));
  if (theirs == 0 && mine != 0) share = 1;
  // At 0 against 0 the sliver above would fill the whole bar, so the share is put back to half.
  if (theirs == 0 && mine == 0) share = 0.5;
  return {-travel + 2 * travel * share, false};
}

Bar barOf(Game& game, Round& round, double travel) {
  const long long mine = round.getScore(game.playerIndex);
  const long long theirs = round.getScore(game.opponentIndex);
  return barOf(mine, theirs, round.totalScores[game.opponentIndex - 1].answered, travel);
}

Buttons buttonsOf(const Game& game, bool loading) {
  if (loading) return {true, false, " ", true};
  if (game.isFinished()) return {false, true, "new_game_topbar", false};
  if (game.isMyTurn()) return {false, true, "play", true};
  return {false, false, "waiting", true};
}

bool surrenderShown(const Game& game, const Buttons& buttons) { return buttons.surrenderWanted && !game.isFinished(); }

SlotTexts slotTextsOf(Game& game, Round& round, const std::string& inProgress, const std::string& waiting) {
  SlotTexts texts;
  const long long mine = round.getScore(game.playerIndex);
  const long long theirs = round.getScore(game.opponentIndex);
  const bool finished = round.hasFinishedAnswering(game.playerIndex);
  texts.mine = std::to_string(mine);
  // On the player's turn an unfinished round shows the score with the inProgress words, as in "120
  // (in progress)", once record 1 is answered, and the waiting words before that. A cancelled
  // match keeps the bare number.
  if (!finished && game.isMyTurn() && !game.isCancelled()) {
    texts.mineGrey = true;
    texts.mine =
        answeredFirst(round, game.playerIndex) ? std::to_string(mine) + " (" + inProgress + ")" : waiting + "...";
  }
  const bool pending = !round.totalScores[game.opponentIndex - 1].answered;
  texts.theirs = pending && !game.isCancelled() ? waiting + "..." : std::to_string(theirs);
  texts.barHidden = !finished;
  return texts;
}

Boxes boxesOf(const Game& game) {
  const int n = static_cast<int>(game.rounds.size());
  Boxes boxes;
  boxes.lastWithContent = n;
  const Round* last = lastRound(game);
  if (!last) return boxes;
  const bool finished = last->hasFinishedAnswering(game.playerIndex);
  const bool myTurn = game.isMyTurn();
  const bool opponentBegun = last->totalScores[game.opponentIndex - 1].answered;
  if (answeredFirst(*last, game.playerIndex) && !finished) return boxes;
  // Below six rounds there is a free slot after the last one. With 2 rounds, a player who finished
  // round 2 and has the turn gets the box on slot 3, which then takes taps; a waiting box also
  // goes on slot 3 but leaves taps at 2.
  if (n < kSlots) {
    if (finished && myTurn) return {Box::YOUR_TURN, n + 1, true, n + 1};
    if (!finished && myTurn) return {Box::YOUR_TURN, n, true, n};
    // Forfeit and expiry statuses carry the side, so only a plain "cancelled" loses the box.
    if (finished && opponentBegun && game.status != "cancelled") return {Box::WAITING, n + 1, !game.isCancelled(), n};
    return boxes;
  }
  // Every slot holds a round by now, so a box can only go on the sixth.
  if (game.status == "finished" || game.isCancelled()) return boxes;
  if (myTurn) return {Box::YOUR_TURN, kSlots, true, n};
  if (finished && opponentBegun) return {Box::WAITING, kSlots, true, n};
  return boxes;
}

bool allTouchZonesKept(const Game& game, const Boxes& boxes) {
  const Round* last = lastRound(game);
  return boxes.lastWithContent == 1 && last && !last->hasFinishedAnswering(game.playerIndex) && game.isMyTurn();
}

bool touchZoneKept(const Game& game, const Boxes& boxes, int slot) {
  if (allTouchZonesKept(game, boxes)) return true;
  return slot == 1 || slot <= boxes.lastWithContent || boxes.lastWithContent == kSlots;
}

bool slotOpensSummary(const Game& game, const Round& round) {
  return round.hasFinishedAnswering(game.playerIndex) || game.isFinished();
}

bool slotLaunchesRound(const Game& game, int slot) {
  // The range test must come before the lookup below, since matching currentRound alone does not
  // prove that rounds holds that entry.
  if (slot != game.currentRound || slot < 1 || slot > static_cast<int>(game.rounds.size())) return false;
  return !game.rounds[slot - 1]->totalScores[game.playerIndex - 1].answered;
}

}  // namespace vantrel::boardRules
