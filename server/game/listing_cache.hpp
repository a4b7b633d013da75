#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/store.hpp"

namespace backend::game {

// Texts made from many records, such as a player's whole match list, kept while nothing
// they were made from has changed: checked with the store's change keys, without reading
// any record. Filled only from read transactions, whose reads are all committed.
class ListingCache {
 public:
  using Text = std::shared_ptr<const std::string>;
  struct Entry {
    std::uint64_t madeAt = 0;  // the last commit the reads saw
    std::vector<ChangeKey> madeFrom;
    std::int64_t goodUntilMs = std::numeric_limits<std::int64_t>::max();  // when time alone changes it
    Text text;
  };

  // The text for `key` when nothing it was made from changed up to what `tx` sees.
  Text find(const std::string& key, const StoreTransaction& tx, std::int64_t nowMs) const;
  // `entry.madeAt` is taken from `tx`, which must be a read transaction.
  void put(const std::string& key, const StoreTransaction& tx, Entry entry);

 private:
  static constexpr std::size_t kMaxEntries = 20000;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace backend::game
