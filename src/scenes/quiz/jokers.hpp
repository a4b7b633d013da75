#pragma once

#include <array>
#include <string>

namespace vantrel {

struct Jokers;

// The three jokers a question can be bought with, one per question.
enum class Joker : int { bomb = 1, timer = 2, cheat = 3 };

constexpr std::array<Joker, 3> kJokers{Joker::bomb, Joker::timer, Joker::cheat};

// "bomb", "timer" or "cheat": the kind word and the round's count field.
const char* jokerKind(Joker joker);
// The settings key of its price in coins ("bombPrice", ...).
std::string jokerPriceKey(Joker joker);
// The layout's element prefix ("bomb", "extra_time", "cheat").
const char* jokerElement(Joker joker);
// One more of this joker bought in the round.
void countJoker(Jokers& jokers, Joker joker);

}  // namespace vantrel
