#pragma once

#include <string>

#include "core/value.hpp"

namespace vantrel {

class Game;

// The big and little avatar sizes of one side of the end-of-match card.
struct CardAvatarSizes {
  double wBig = 0, hBig = 0, wLittle = 0, hLittle = 0;
};

// The end-of-match card's data for a finished, forfeited or expired match: side 1
// is always the local player. Who won, the outcome text key, the gain and how each
// side is drawn; sizes[0] and [1] come from the card's frames "avatar_1" and "avatar_2".
Value endMatchCardData(Game& game, const CardAvatarSizes (&sizes)[2]);

// The coins a match brings for a total: one per started hundred, one for none.
long long matchGain(long long total);

}  // namespace vantrel
