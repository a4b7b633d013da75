/*
 * Keeps finished match views and player listings in two maps guarded by one shared mutex. Lookups
 * share the lock just long enough to copy a pointer, and writers take it alone. The entries are
 * const and replaced whole, so a reader can go on using one after it was replaced or cleared.
 */
#include "game/match_view_cache.hpp"

namespace backend::game {

std::shared_ptr<const MatchViewCache::Match> MatchViewCache::findMatch(const std::string& matchId,
                                                                       const std::string& updatedAt,
                                                                       const std::string& fields) const {
  std::shared_ptr<const Match> match;
  {
    std::shared_lock lock(mutex_);
    const auto it = matches_.find(matchId);
    if (it == matches_.end()) return nullptr;
    match = it->second;
  }
  // An outdated entry counts as a miss and stays until putMatch replaces it.
  if (match->updatedAt != updatedAt || match->fields != fields) return nullptr;
  return match;
}

// The match must not be null. With revision 7 stored, 6 is dropped, while 7 or 8 replaces it.
void MatchViewCache::putMatch(const std::string& matchId, std::shared_ptr<const Match> match) {
  std::unique_lock lock(mutex_);
  const auto it = matches_.find(matchId);
  // A reader that saw an older state may finish after one that saw a newer one.
  if (it != matches_.end() && it->second->revision > match->revision) return;
  // Crude bound: starting over costs one rebuild per match.
  if (it == matches_.end() && matches_.size() >= kMaxEntries) matches_.clear();
  matches_[matchId] = std::move(match);
}

MatchViewCache::Text MatchViewCache::findPlayer(const std::string& userId, const std::string& fields) const {
  std::shared_ptr<const Player> player;
  {
    std::shared_lock lock(mutex_);
    const auto it = players_.find(userId);
    if (it == players_.end()) return nullptr;
    player = it->second;
  }
  return player->fields == fields ? player->listing : nullptr;
}

// No revision is compared here: the last writer wins, and findPlayer rejects a listing whose
// fields differ.
void MatchViewCache::putPlayer(const std::string& userId, std::string fields, Text listing) {
  auto player = std::make_shared<const Player>(Player{std::move(fields), std::move(listing)});
  std::unique_lock lock(mutex_);
  if (players_.size() >= kMaxEntries && !players_.count(userId)) players_.clear();
  players_[userId] = std::move(player);
}

// Counts the matches only, not the players.
std::size_t MatchViewCache::size() const {
  std::shared_lock lock(mutex_);
  return matches_.size();
}

}  // namespace backend::game
