/*
 * Turns object and pointer names into 64-bit change keys and stamps the table slots of changed
 * keys with a commit number. Commits count from 1, so a slot still at 0 has seen no change.
 */
#include "store/change_versions.hpp"

#include <string_view>

namespace backend {
namespace {

// FNV-1a over the parts with a separator, then a final mix so that the low bits, which pick
// the slot, depend on every byte.
class KeyHash {
 public:
  KeyHash& add(std::string_view part) {
    for (const char c : part) step(static_cast<unsigned char>(c));
    // Marks where a part ends, so that "ab", "c" and "a", "bc" feed different bytes.
    step(0x1f);
    return *this;
  }
  ChangeKey value() const {
    std::uint64_t x = hash_;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }

 private:
  void step(unsigned char c) {
    hash_ ^= c;
    hash_ *= 0x100000001b3ULL;
  }
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

ChangeKey objectChangeKey(std::string_view className, std::string_view objectId) {
  return KeyHash().add("object").add(className).add(objectId).value();
}

ChangeKey pointersChangeKey(std::string_view className, std::string_view field, std::string_view targetClass,
                            std::string_view targetId) {
  return KeyHash().add("pointers").add(className).add(field).add(targetClass).add(targetId).value();
}

ChangeVersions::ChangeVersions() : slots_(new std::atomic<std::uint64_t>[kSlots]) {
  for (std::size_t i = 0; i < kSlots; ++i) slots_[i].store(0, std::memory_order_relaxed);
}

// The relaxed load is enough because the exclusive commit lock admits one writer at a time. Slots
// are stored before lastCommit_, so a reader that sees the new number also sees its slots.
void ChangeVersions::record(const std::vector<ChangeKey>& changed) {
  const std::uint64_t commit = lastCommit_.load(std::memory_order_relaxed) + 1;
  for (const ChangeKey key : changed) slots_[key & kMask].store(commit, std::memory_order_release);
  lastCommit_.store(commit, std::memory_order_release);
}

}  // namespace backend
