#pragma once

#include <optional>
#include <random>

#include "game/match_rules.hpp"

namespace backend::game {

// The five questions of a new round in the playlist `playlist`: songs drawn without
// repeats, each asking for its title or its artist, with three distinct wrong answers of
// the same kind from the same category. Writes the Question and Round rows; none when
// the category has too few songs to make five questions.
std::optional<Value> createRound(GameCall& g, const MatchState& state, const Value& playlist, int chooser,
                                 std::mt19937& random);

}  // namespace backend::game
