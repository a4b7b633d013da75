#include "match_view_cache.h"

namespace backend::game {

MatchViewCache::Text MatchViewCache::find(const std::string& matchId, std::int64_t revision,
                                          const std::string& updatedAt) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(matchId);
  if (it == entries_.end() || it->second.revision != revision || it->second.updatedAt != updatedAt) return nullptr;
  return it->second.text;
}

void MatchViewCache::put(const std::string& matchId, std::int64_t revision, const std::string& updatedAt,
                         Text text) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(matchId);
  // A reader that saw an older state may finish after one that saw a newer one.
  if (it != entries_.end() && it->second.revision > revision) return;
  // Crude bound: starting over costs one rebuild per match.
  if (it == entries_.end() && entries_.size() >= MAX_ENTRIES) entries_.clear();
  entries_[matchId] = Entry{revision, updatedAt, std::move(text)};
}

std::size_t MatchViewCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace backend::game
