#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

class Game;

// The matches list of the home screen as data: which matches show, in which
// section, and the row and header records the list is filled with.
namespace homeList {

enum Section { YOUR_TURN = 0, ENEMY_TURN = 1, FINISHED = 2 };

struct Ordered {
  std::vector<std::shared_ptr<Game>> games;  // your turn, then the opponent's, then finished
  std::array<int, 3> starts{1, 1, 1};        // position (from 1) of each section's first match
  std::array<int, 3> sizes{0, 0, 0};
};

// A match whose first round has no category yet, in which the player is the second
// side: the opponent has not chosen yet, so it stays out of the list.
bool waitsForTheOpponentsChoice(const Game& game);

Section sectionOf(const Game& game);

// Drops the matches that wait for the opponent's choice from `games` (in place),
// sorts the rest into the three sections (keeping their order) and sets yourTurn.
Ordered orderMatches(std::vector<std::shared_ptr<Game>>& games);

// Row and header records for an ordered list.
struct Prepared {
  Value rows = Value::array();
  Value headers = Value::array();  // {title, id}, one per non-empty section
};

// The text of a key in the player's language.
using Words = std::function<std::string(const std::string&)>;

// config: `timeToShowGameExpiration` (hours, 48 without it).
Prepared prepareData(const Ordered& ordered, const Value& config, const Words& words);

// What one match row says of the match's state.
struct RowStatus {
  std::string key;       // "home_round" (followed by the round number) or the final state's key
  int round = 0;         // for "home_round"
  bool expires = false;  // the expiry badge shows, with `hours`
  long long hours = 0;
  std::array<int, 3> color{132, 132, 132};  // 0 to 255
};

RowStatus rowStatus(Game& game, const Value& config);

}  // namespace homeList
}  // namespace vantrel
