#include "game/listing_cache.hpp"

#include <algorithm>
#include <mutex>

namespace backend::game {

ListingCache::Text ListingCache::find(const std::string& key, const StoreTransaction& tx, std::int64_t nowMs) const {
  const std::optional<std::uint64_t> seen = tx.seenCommit();
  if (!seen) return nullptr;
  std::shared_ptr<const Entry> entry;
  {
    std::shared_lock lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    entry = it->second;
  }
  if (nowMs >= entry->goodUntilMs) return nullptr;
  // Unchanged both since it was made and up to what this transaction sees; a change this
  // transaction does not see yet counts too, as the entry may hold it.
  const std::uint64_t bound = std::min(entry->madeAt, *seen);
  for (const ChangeKey key : entry->madeFrom)
    if (tx.lastChange(key) > bound) return nullptr;
  return entry->text;
}

void ListingCache::put(const std::string& key, const StoreTransaction& tx, Entry entry) {
  const std::optional<std::uint64_t> seen = tx.seenCommit();
  if (!seen) return;
  entry.madeAt = *seen;
  auto shared = std::make_shared<const Entry>(std::move(entry));
  std::unique_lock lock(mutex_);
  const auto it = entries_.find(key);
  // A reader that saw an older state may finish after one that saw a newer one.
  if (it != entries_.end() && it->second->madeAt > shared->madeAt) return;
  if (it == entries_.end() && entries_.size() >= kMaxEntries) entries_.clear();
  entries_[key] = std::move(shared);
}

}  // namespace backend::game
