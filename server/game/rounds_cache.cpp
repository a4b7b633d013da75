/*
 * Keeps round lists in memory under one mutex; a lookup with another revision misses, and put
 * replaces the entry of that match.
 */
#include "rounds_cache.h"

namespace backend::game {

std::optional<std::vector<Value>> RoundsCache::find(const std::string& matchId, std::int64_t revision) {
  std::shared_ptr<const std::vector<Value>> rounds;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(matchId);
    if (it == entries_.end() || it->second.revision != revision) return std::nullopt;
    rounds = it->second.rounds;
  }
  // The shared pointer keeps the list alive even if another thread's put has dropped the entry
  // since the lock ended.
  return *rounds;
}

void RoundsCache::put(const std::string& matchId, std::int64_t revision, std::vector<Value> rounds) {
  auto shared = std::make_shared<const std::vector<Value>>(std::move(rounds));
  std::lock_guard lock(mutex_);
  // Crude bound: starting over costs one reload per match.
  if (entries_.size() >= MAX_ENTRIES && !entries_.count(matchId)) entries_.clear();
  entries_[matchId] = Entry{revision, std::move(shared)};
}

}  // namespace backend::game
