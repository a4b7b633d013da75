#include "game/listing_cache.hpp"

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
  // Made from a later view than this transaction's: it may hold changes this one does not
  // see (and a store shared by several processes tells only of the changes it sees).
  if (entry->madeAt > *seen) return nullptr;
  // Unchanged since it was made; a store may also tell of changes this transaction does not
  // see yet, and those count too.
  if (tx.lastChangeOf(entry->madeFrom) > entry->madeAt) return nullptr;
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
