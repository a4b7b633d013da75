#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "store/store.hpp"

namespace backend {

// Numbers the commits that change objects and remembers, for each change key, the last
// commit that touched it. Kept in a fixed table of hashed slots: keys that share a slot
// only look changed more often. Reads take no lock.
class ChangeVersions {
 public:
  ChangeVersions();

  std::uint64_t lastChange(ChangeKey key) const { return slots_[key & kMask].load(std::memory_order_acquire); }
  std::uint64_t lastCommit() const { return lastCommit_.load(std::memory_order_acquire); }

  // Taken shared while a transaction fixes what it sees, alone while a commit becomes
  // visible and is counted: so every transaction knows exactly which commits it sees.
  std::shared_mutex& commitLock() { return commitLock_; }
  // With the commit lock held alone, once the commit is visible.
  void record(const std::vector<ChangeKey>& changed);

 private:
  static constexpr std::size_t kSlots = std::size_t{1} << 19;
  static constexpr std::size_t kMask = kSlots - 1;
  std::unique_ptr<std::atomic<std::uint64_t>[]> slots_;
  std::atomic<std::uint64_t> lastCommit_{0};
  std::shared_mutex commitLock_;
};

}  // namespace backend
