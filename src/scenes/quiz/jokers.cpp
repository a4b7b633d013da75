/*
 * Maps each joker to its kind word, settings key, layout prefix and counter in the round.
 */
#include "scenes/quiz/jokers.hpp"

#include "model/round.hpp"

namespace vantrel {

const char* jokerKind(Joker joker) {
  switch (joker) {
    case Joker::bomb:
      return "bomb";
    case Joker::timer:
      return "timer";
    case Joker::cheat:
      return "cheat";
  }
  // Reached only by a value outside the enum.
  return "";
}

std::string jokerPriceKey(Joker joker) { return std::string(jokerKind(joker)) + "Price"; }

// Only the timer has a layout prefix that differs from its kind word.
const char* jokerElement(Joker joker) { return joker == Joker::timer ? "extra_time" : jokerKind(joker); }

void countJoker(Jokers& jokers, Joker joker) {
  switch (joker) {
    case Joker::bomb:
      ++jokers.bomb;
      break;
    case Joker::timer:
      ++jokers.timer;
      break;
    case Joker::cheat:
      ++jokers.cheat;
      break;
  }
}

}  // namespace vantrel
