#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "util/fair_slots.hpp"
#include "util/settings.hpp"

namespace backend {

// How many hashes may run at once: one per core the process may use, within a memory bound.
int hashingSlots(PasswordCost cost, int usableCores, std::size_t memoryBound);

// The cores this process may run on (its affinity), not the machine's.
int usableCores();

// Argon2id hashing with a bound on how many hashes run at once: each takes tens of
// megabytes and a core for about a tenth of a second at the interactive cost. Callers are
// served first come, first served; one whose `cancelled` flag is set while it waits (its
// client has gone) is skipped without hashing.
class PasswordHasher {
 public:
  static constexpr std::size_t kDefaultMemoryBound = 192u << 20;

  explicit PasswordHasher(PasswordCost cost, std::size_t memoryBound = kDefaultMemoryBound);
  std::optional<std::string> hash(std::string_view password, const std::atomic<bool>* cancelled = nullptr);
  bool verify(const std::string& hash, std::string_view password, const std::atomic<bool>* cancelled = nullptr);
  int slots() const { return slotCount_; }

 private:
  unsigned long long opsLimit_;
  std::size_t memLimit_;
  int slotCount_;
  FairSlots slots_;
};

}  // namespace backend
