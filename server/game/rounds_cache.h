#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "value.h"

namespace backend::game {

// Round summaries of matches as `me` lists them, by match and revision. A match's
// revision grows with every change, and rounds change only together with their match,
// so an entry is right for as long as the revision matches. Filled from committed reads.
class RoundsCache {
 public:
  std::optional<std::vector<Value>> find(const std::string& matchId, std::int64_t revision);
  void put(const std::string& matchId, std::int64_t revision, std::vector<Value> rounds);

 private:
  static constexpr std::size_t MAX_ENTRIES = 20000;
  struct Entry {
    std::int64_t revision;
    // Shared, so that readers copy it outside the lock.
    std::shared_ptr<const std::vector<Value>> rounds;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace backend::game
