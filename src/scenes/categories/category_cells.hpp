#pragma once

#include <string>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

class Game;
class Playlist;
class PlaylistsManager;
class Round;

// The records the category screens fill their grids and popups with, and the rules
// that decide which categories a round offers.
namespace categoryCells {

// One cell of a coin-priced row.
Value priceCell(const Playlist& playlist);

// The coin-priced rows, in catalogue order: online, not free, not among the
// round's free categories; the player's country first, else "all", else none.
struct PricedRows {
  Value country = Value::array();
  Value all = Value::array();
};
PricedRows pricedRows(const std::vector<Playlist>& catalogue, const std::vector<std::string>& offered,
                      const std::string& country);

// Settles the round's three free categories: the backend's proposals when the match
// carries them, else the list drawn earlier for this choice, else a new draw for the
// country; the match keeps the list as tempCats. False when nothing can be drawn.
bool settleFreeCategories(Game& game, Round& round, const std::string& country);

// One big button per offered category, in the round's order; unknown ones are left out.
Value freeButtons(const Round& round, const PlaylistsManager& catalogue, double middleHeight, double bottomHeight);

// The price popup's parameters for a cell (the catalogue's record when it knows it).
Value buyParams(const Value& cell, const std::string& gameId, const Playlist* playlist);

// The list padded to whole lines of four with blank cells; a full last line gets a
// whole blank line.
void padWithBlankCells(Value& cells);
// The list without its blank cells.
void removeBlankCells(Value& cells);

}  // namespace categoryCells

}  // namespace vantrel
