#pragma once

#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

#include "util/settings.hpp"

namespace backend {

// Argon2id hashing with a bound on how many hashes run at once: each takes tens of
// megabytes and a core for about a tenth of a second at the interactive cost.
class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordCost cost);
  std::optional<std::string> hash(std::string_view password);
  bool verify(const std::string& hash, std::string_view password);

 private:
  unsigned long long opsLimit_;
  std::size_t memLimit_;
  std::counting_semaphore<256> slots_;
};

}  // namespace backend
