#pragma once

#include <string>

namespace vantrel {

class Game;
class Round;

// What the match board shows, decided from the match alone (no drawing here).
namespace boardRules {

// Where the blue bar of a round ends, from -travel (no blue) through 0 (half) to
// +travel (all blue); pending: the opponent has not answered yet.
struct Bar {
  double position = 0;
  bool opponentPending = false;
};
Bar barOf(long long mine, long long theirs, bool opponentAnswered, double travel);
// The same for one round of the match, from the local side.
Bar barOf(Game& game, Round& round, double travel);

// One state of the play button and its neighbours.
struct Buttons {
  bool spinner = false;
  bool playEnabled = false;
  std::string label;  // text key of "text_play"
  bool surrenderWanted = true;
};
Buttons buttonsOf(const Game& game, bool loading);
// Surrender shows only when it is wanted and the match is still going.
bool surrenderShown(const Game& game, const Buttons& buttons);

// The score texts of one slot.
struct SlotTexts {
  std::string mine;  // a number, or a grey "in progress" or "waiting" text
  bool mineGrey = false;
  std::string theirs;      // always grey
  bool barHidden = false;  // the player has not finished the round
};
// inProgress and waiting: the words of the texts "in_progress" and "waiting".
SlotTexts slotTextsOf(Game& game, Round& round, const std::string& inProgress, const std::string& waiting);

enum class Box { NONE, YOUR_TURN, WAITING };
// The box drawn after the bars, on slot `slot`; lastWithContent: the last slot
// that takes taps.
struct Boxes {
  Box box = Box::NONE;
  int slot = 0;
  bool withText = true;
  int lastWithContent = 0;
};
Boxes boxesOf(const Game& game);
// Whether the touch zone of slot i stays (raised over the drawn boxes).
bool touchZoneKept(const Game& game, const Boxes& boxes, int slot);
// All six zones stay as laid out (the only round is the player's and not begun).
bool allTouchZonesKept(const Game& game, const Boxes& boxes);

// A played slot's tap opens its summary: the player has finished the round, or
// the match is over.
bool slotOpensSummary(const Game& game, const Round& round);
// The slot is the current round and the player has not begun it: a tap plays it.
bool slotLaunchesRound(const Game& game, int slot);

}  // namespace boardRules
}  // namespace vantrel
