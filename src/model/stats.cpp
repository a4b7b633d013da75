/*
 * Adds up a user's match results from backend rows, in total and per category, and converts them
 * to and from a save record. Filling starts again from zero and ends by marking the result as
 * loaded. That mark is saved and restored with the numbers, so restored results can count as
 * loaded without another fill.
 */
#include "model/stats.hpp"

#include "model/playlists_manager.hpp"
#include "model/record_fields.hpp"

namespace vantrel {

Value PlaylistStats::toValue() const {
  return {{"wins", wins}, {"lose", lose}, {"totalGames", totalGames}, {"objectId", objectId}};
}

PlaylistStats PlaylistStats::fromValue(const Value& saved) {
  PlaylistStats s;
  s.wins = records::integer(saved, "wins");
  s.lose = records::integer(saved, "lose");
  s.totalGames = records::integer(saved, "totalGames");
  s.objectId = records::text(saved, "objectId");
  return s;
}

void Stats::fill(const Value& rows, const PlaylistsManager* catalogue) {
  totalGames = totalWin = totalLose = totalForfaits = 0;
  stats_per_playlists.clear();
  if (catalogue) {
    for (const Playlist& p : catalogue->playlists) stats_per_playlists.push_back({0, 0, 0, p.objectId});
  }
  // Rows that are no array leave the totals at zero and the categories empty, yet the result still
  // counts as loaded.
  if (rows.is_array()) {
    for (const Value& row : rows) {
      const long long win = records::integer(row, "win");
      const long long loose = records::integer(row, "loose");
      const long long forfait = records::integer(row, "forfait");
      totalLose += loose;
      totalWin += win;
      totalForfaits += forfait;
      totalGames = totalWin + totalLose + totalForfaits;
      const std::string id = records::pointerId(field(row, "playlist"));
      for (PlaylistStats& entry : stats_per_playlists) {
        // A row with 3 wins, 2 losses and 1 forfeit makes the entry {3, 2, 6, id}. With two rows
        // for one category the totals add both, while the entry keeps the later one. A row whose
        // category is not in the list counts in the totals alone.
        if (!id.empty() && entry.objectId == id) entry = {win, loose, win + loose + forfait, id};
      }
    }
  }
  loaded = true;
}

Value Stats::toValue() const {
  Value list = Value::array();
  for (const PlaylistStats& s : stats_per_playlists) list.push_back(s.toValue());
  return {{"totalGames", totalGames},       {"totalWin", totalWin}, {"totalLose", totalLose},
          {"totalForfaits", totalForfaits}, {"loaded", loaded},     {"stats_per_playlists", list}};
}

Stats Stats::fromValue(const Value& saved) {
  Stats s;
  // A total missing from the save keeps its starting value, such as 25 for totalGames.
  s.totalGames = records::integer(saved, "totalGames", s.totalGames);
  s.totalWin = records::integer(saved, "totalWin", s.totalWin);
  s.totalLose = records::integer(saved, "totalLose", s.totalLose);
  s.totalForfaits = records::integer(saved, "totalForfaits", s.totalForfaits);
  s.loaded = records::flag(saved, "loaded");
  const Value& list = field(saved, "stats_per_playlists");
  if (list.is_array()) {
    for (const Value& entry : list) s.stats_per_playlists.push_back(PlaylistStats::fromValue(entry));
  }
  return s;
}

}  // namespace vantrel
