#pragma once

#include <string>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

class PlaylistsManager;

// One user's match results in one category.
struct PlaylistStats {
  long long wins = 0;
  long long lose = 0;
  long long totalGames = 0;  // won, lost and forfeited
  std::string objectId;      // the category's

  Value toValue() const;
  static PlaylistStats fromValue(const Value& saved);
};

// A user's match results, in total and per category; filled on demand from the
// backend's UserStat rows. The totals start as placeholders nothing shows.
class Stats {
 public:
  long long totalGames = 25;
  long long totalWin = 10;
  long long totalLose = 13;
  long long totalForfaits = 2;
  bool loaded = false;
  std::vector<PlaylistStats> stats_per_playlists;

  // Totals from the rows; one entry per catalogue category, replaced by its row.
  void fill(const Value& rows, const PlaylistsManager* catalogue);

  Value toValue() const;
  static Stats fromValue(const Value& saved);
};

}  // namespace vantrel
