/*
 * Turns outside text into a bounded file-name part, replacing characters one for one and cutting
 * at kMaxKept.
 */
#include "ui/widgets/picture_names.hpp"

#include <cstdint>
#include <cstdio>

namespace vantrel {

namespace {

constexpr std::size_t kMaxKept = 47;  // + "_" + 16 hex digits = 64

std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string safeFileName(const std::string& raw) {
  std::string kept;
  bool changed = raw.empty() || raw.size() > kMaxKept;
  for (char c : raw) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (kept.size() < kMaxKept) kept += plain ? c : '_';
    changed = changed || !plain;
  }
  // "ab-1" comes back unchanged, while "a b" becomes "a_b_" plus 16 hex digits. An empty input
  // counts as changed, so the result is not empty. The hash covers the raw text, including what
  // was cut off.
  if (!changed) return kept;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(raw)));
  return kept + "_" + hash;
}

}  // namespace vantrel
