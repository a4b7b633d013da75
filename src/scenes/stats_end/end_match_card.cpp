/*
 * Builds the values of the card for the end of a match, seen from the local player: slot 1 is the
 * local side and slot 2 the opponent, whatever their indexes in the match. The outcome is settled
 * first, and the winner, suffixes and sizes of both slots follow from it.
 */
#include "scenes/stats_end/end_match_card.hpp"

#include <cmath>

#include "model/game.hpp"
#include "model/user.hpp"

namespace vantrel {

namespace {

enum class Outcome { WON, LOST, TIE };

bool endedBy(const Game& game, int side) {
  const std::string n = std::to_string(side);
  return game.status == "cancelled_" + n || game.status == "expired_" + n;
}

}  // namespace

long long matchGain(long long total) {
  // The 0.01 lifts exact hundreds to the next step: 0 and 99 give 1, 100 gives 2.
  return static_cast<long long>(std::ceil((static_cast<double>(total) + 0.01) / 100));
}

Value endMatchCardData(Game& game, const CardAvatarSizes (&sizes)[2]) {
  const long long mine = game.getTotalScore(game.playerIndex);
  const long long theirs = game.getTotalScore(game.opponentIndex);
  const bool ownEnd = endedBy(game, game.playerIndex);
  Outcome outcome = Outcome::TIE;
  // An end caused by one side outranks the scores, so a player whose own side cancelled or expired
  // loses even when ahead. A plain "cancelled" names no side and leaves the outcome to the scores.
  if (ownEnd)
    outcome = Outcome::LOST;
  else if (endedBy(game, game.opponentIndex) || mine > theirs)
    outcome = Outcome::WON;
  else if (mine < theirs)
    outcome = Outcome::LOST;

  // A tie is drawn as the strict comparison gave it: the opponent's side raised.
  const int winner = outcome == Outcome::WON ? 1 : 2;
  Value data = {{"score1", mine},
                {"score2", theirs},
                {"gain1", ownEnd ? "0" : std::to_string(matchGain(mine))},
                {"gain2", "0"},
                {"outcome", outcome == Outcome::WON    ? "home_won_game"
                            : outcome == Outcome::LOST ? "home_lost_game"
                                                       : "game_tie"},
                {"winner", winner},
                {"isVisible1", 1},
                {"isVisible2", 0},
                {"game", game.objectId}};
  // On a tie the visible slot is the one holding the match's player 1: slot 1 when that is the
  // local player, slot 2 when it is the opponent.
  if (outcome == Outcome::TIE) {
    data["isVisible1"] = game.playerIndex == 1 ? 1 : 0;
    data["isVisible2"] = game.playerIndex == 1 ? 0 : 1;
  }
  const int sides[2] = {game.playerIndex, game.opponentIndex};
  for (int slot = 1; slot <= 2; ++slot) {
    const std::string n = std::to_string(slot);
    const User* user = game.players[sides[slot - 1] - 1].get();
    data["username" + n] = user ? user->getUsername() : std::string();
    data["avatar_" + n] = user ? user->picture : std::string();
    data["objectId_" + n] = user && user->objectId ? *user->objectId : std::string();
    data["level_" + n] = user && user->level > 0 ? user->level : 99;
    const bool raised = slot == winner;
    data["star_suffix_" + n] = raised ? "" : "_grey";
    data["icn_suffix_" + n] = raised ? "" : "_grey";
    const CardAvatarSizes& size = sizes[slot - 1];
    // A tie gives both slots the little size, although slot 2 still counts as raised.
    const bool big = raised && outcome != Outcome::TIE;
    data["width_" + n] = big ? size.wBig : size.wLittle;
    data["height_" + n] = big ? size.hBig : size.hLittle;
  }
  return data;
}

}  // namespace vantrel
