/*
 * Builds random identifiers, picks random list elements and forms pointer records, drawing from
 * the caller's generator, so a fixed seed repeats the same draws.
 */
#include "core/ids.hpp"

namespace vantrel {

std::string guid(std::mt19937_64& random, std::int64_t now) {
  std::uniform_int_distribution<int> letter(0, 25);
  std::string id;
  for (int i = 0; i < 10; ++i) id += static_cast<char>('a' + letter(random));
  return id + std::to_string(now);
}

std::string uuid(std::mt19937_64& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uniform_int_distribution<int> hex(0, 15);
  // Limits this digit to 8, 9, a or b, the variant that goes with the fixed version digit 4.
  std::uniform_int_distribution<int> variant(8, 11);
  std::string id = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
  for (char& c : id) {
    if (c == 'x')
      c = kHex[hex(random)];
    else if (c == 'y')
      c = kHex[variant(random)];
  }
  return id;
}

Value randomElem(const Value& list, std::mt19937_64& random) {
  // Also keeps size() - 1 from wrapping around on an empty list.
  if (!list.is_array() || list.empty()) return nullptr;
  std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
  return list[pick(random)];
}

Value parsePointer(const std::string& className, const std::string& objectId) {
  return {{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

}  // namespace vantrel
