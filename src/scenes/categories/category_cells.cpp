/*
 * Turns playlists into the plain records that the grids, buttons and price popup read, and settles
 * which categories a round gives for free. settleFreeCategories has to run before pricedRows and
 * freeButtons, because its result in round.playlists is what the first leaves out and the second
 * shows. The functions keep no state of their own; the draw is remembered in the round and the
 * match.
 */
#include "scenes/categories/category_cells.hpp"

#include <algorithm>
#include <cctype>

#include "model/game.hpp"
#include "model/playlist.hpp"
#include "model/playlists_manager.hpp"
#include "model/round.hpp"

namespace vantrel::categoryCells {

namespace {

constexpr int kLine = 4;
constexpr const char* kUnknownCover = "assets/generic/unknown_cover.png";

// Country codes compare without case, as the catalogue's own check does.
bool countryIn(const Playlist& p, const std::string& country) {
  auto same = [&](const std::string& c) {
    // The sizes are compared first because std::equal reads as many characters from country as c
    // has. The casts keep std::toupper within its defined range for negative chars.
    return c.size() == country.size() && std::equal(c.begin(), c.end(), country.begin(), [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
  };
  return !country.empty() && std::any_of(p.countries.begin(), p.countries.end(), same);
}

bool everywhere(const Playlist& p) {
  return std::find(p.countries.begin(), p.countries.end(), "all") != p.countries.end();
}

}  // namespace

Value priceCell(const Playlist& p) {
  // The icon version is part of the id, so a new version gives a new id: object "abc" at version 3
  // becomes "picto_abc_v3".
  return {{"price", p.price},       {"title", p.title},
          {"icon", p.picto},        {"id", "picto_" + p.objectId + "_v" + std::to_string(p.iconVersion)},
          {"objectId", p.objectId}, {"dir", "doc"},
          {"preview", p.preview},   {"alpha_coins", 1}};
}

PricedRows pricedRows(const std::vector<Playlist>& catalogue, const std::vector<std::string>& offered,
                      const std::string& country) {
  PricedRows rows;
  for (const Playlist& p : catalogue) {
    if (p.isDefault || !p.online) continue;
    if (std::find(offered.begin(), offered.end(), p.objectId) != offered.end()) continue;
    // The country test comes first, so a playlist listing both "FR" and "all" appears once, in the
    // country row, for a player in FR. An empty country matches nothing here and leaves the "all"
    // row.
    if (countryIn(p, country))
      rows.country.push_back(priceCell(p));
    else if (everywhere(p))
      rows.all.push_back(priceCell(p));
  }
  return rows;
}

bool settleFreeCategories(Game& game, Round& round, const std::string& country) {
  std::vector<std::string> proposed;
  if (game.playlists.is_array()) {
    for (const Value& record : game.playlists) {
      const Value& id = field(record, "objectId");
      // Records without a text id are skipped; if none is left, the match counts as having no
      // proposals.
      if (id.is_string()) proposed.push_back(id.get<std::string>());
    }
  }
  if (!proposed.empty()) {
    round.playlists = proposed;
    game.tempCats = proposed;
    return true;
  }
  // Both lists must be filled. Choosing a category empties tempCats, so a round that still has its
  // playlists gets a new draw after that.
  if (!round.playlists.empty() && !game.tempCats.empty()) return true;
  if (!round.generatePlaylists(country)) return false;
  game.tempCats = round.playlists;
  return true;
}

Value freeButtons(const Round& round, const PlaylistsManager& catalogue, double middleHeight, double bottomHeight) {
  std::vector<const Playlist*> known;
  for (const std::string& id : round.playlists)
    if (const Playlist* p = catalogue.getPlaylist(id)) known.push_back(p);
  Value buttons = Value::array();
  for (std::size_t i = 0; i < known.size(); ++i) {
    // Unknown ids are dropped before this test, so the last button shown gets the bottom shape:
    // three known ones give middle, middle, bottom.
    const bool last = i + 1 == known.size();
    buttons.push_back({{"pathBtn", std::string("assets/generic/buttons/box_white_") + (last ? "bottom" : "middle")},
                       {"picto", known[i]->getPicto()},
                       {"id", known[i]->getImageId()},
                       {"title", known[i]->title},
                       {"alpha_shadow", last ? 1 : 0},
                       {"heightBtn", last ? bottomHeight : middleHeight}});
  }
  return buttons;
}

Value buyParams(const Value& cell, const std::string& gameId, const Playlist* playlist) {
  // The type test also guards cell["icon"], since indexing a constant value with a missing key is
  // not allowed.
  return {{"popup_logo", field(cell, "icon").is_string() ? cell["icon"] : Value(kUnknownCover)},
          {"id", field(cell, "id")},
          {"price", field(cell, "price")},
          {"popup_txt", field(cell, "title")},
          {"btn_txt", "popup_button_confirm"},
          {"color", "green"},
          {"objectId", field(cell, "objectId")},
          {"preview", field(cell, "preview")},
          {"game", gameId},
          {"playlistObject", playlist ? playlist->toValue() : Value()}};
}

void padWithBlankCells(Value& cells) {
  if (!cells.is_array()) cells = Value::array();
  // Taken before the loop, as the size grows in it: 6 cells get 4 - 2 = 2 blanks, and an empty
  // list gets 4.
  const std::size_t blanks = kLine - cells.size() % kLine;
  for (std::size_t i = 0; i < blanks; ++i)
    cells.push_back(
        {{"price", 0}, {"title", ""}, {"icon", kUnknownCover}, {"dir", "rsc"}, {"alpha_coins", 0}, {"fake", true}});
}

void removeBlankCells(Value& cells) {
  if (!cells.is_array()) return;
  Value real = Value::array();
  // Cells are told apart by "fake", which padWithBlankCells sets, and the others keep their order.
  for (const Value& cell : cells)
    if (!presentAndNotFalse(cell, "fake")) real.push_back(cell);
  cells = std::move(real);
}

}  // namespace vantrel::categoryCells
