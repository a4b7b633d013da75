#include "auth/password_hasher.hpp"

#include <sched.h>
#include <sodium.h>

#include <algorithm>
#include <thread>

#include "util/random_ids.hpp"

namespace backend {
namespace {

std::size_t memoryPerHash(PasswordCost cost) {
  return cost == PasswordCost::Fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

}  // namespace

int hashingSlots(PasswordCost cost, int usableCores, std::size_t memoryBound) {
  // A fast hash is over in tens of microseconds, but each maps and unmaps its memory, which the
  // kernel does one at a time for the whole process: more than two at once only queue there.
  if (cost == PasswordCost::Fast) return 2;
  // More hashes than cores only share the cores and hold more memory; at 64 MiB each the
  // memory bound decides on a large machine.
  const auto byMemory = static_cast<int>(memoryBound / memoryPerHash(cost));
  return std::max(1, std::min({usableCores, byMemory, 8}));
}

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

PasswordHasher::PasswordHasher(PasswordCost cost, std::size_t memoryBound)
    : opsLimit_(cost == PasswordCost::Fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(memoryPerHash(cost)),
      slotCount_(hashingSlots(cost, usableCores(), memoryBound)),
      slots_(slotCount_) {
  initCrypto();
}

std::optional<std::string> PasswordHasher::hash(std::string_view password, const std::atomic<bool>* cancelled) {
  SlotHold slot(slots_, cancelled);
  if (!slot.held()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0) return std::nullopt;
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& hash, std::string_view password, const std::atomic<bool>* cancelled) {
  SlotHold slot(slots_, cancelled);
  if (!slot.held()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace backend
