#include "auth/password_hasher.hpp"

#include <sodium.h>

#include <algorithm>
#include <thread>

#include "util/random_ids.hpp"

namespace backend {
namespace {

// At the interactive cost each hash holds 64 MiB: at most 8 at once bounds the memory to 512 MiB.
// A fast hash is over in tens of microseconds, but each maps and unmaps its memory, which the
// kernel does one at a time for the whole process: more than two at once only queue there.
std::ptrdiff_t parallelHashes(PasswordCost cost) {
  if (cost == PasswordCost::Fast) return 2;
  return std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 2, 8);
}

// Releases a hashing slot on every way out.
class SlotGuard {
 public:
  explicit SlotGuard(std::counting_semaphore<256>& slots) : slots_(slots) { slots_.acquire(); }
  ~SlotGuard() { slots_.release(); }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  std::counting_semaphore<256>& slots_;
};

}  // namespace

PasswordHasher::PasswordHasher(PasswordCost cost)
    : opsLimit_(cost == PasswordCost::Fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(cost == PasswordCost::Fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE),
      slots_(parallelHashes(cost)) {
  initCrypto();
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
  SlotGuard slot(slots_);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0) return std::nullopt;
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& hash, std::string_view password) {
  SlotGuard slot(slots_);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace backend
