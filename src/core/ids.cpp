#include "core/ids.hpp"

#include "core/services.hpp"
#include "engine/core/wall_clock.hpp"

namespace vantrel {

std::string guid() {
  Services& s = services();
  std::uniform_int_distribution<int> letter(0, 25);
  std::string id;
  for (int i = 0; i < 10; ++i) id += static_cast<char>('a' + letter(s.random));
  return id + std::to_string(s.wallClock->now());
}

std::string uuid(std::mt19937_64& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uniform_int_distribution<int> hex(0, 15);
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

std::string uuid() { return uuid(services().random); }

Value randomElem(const Value& list) {
  if (!list.is_array() || list.empty()) return nullptr;
  std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
  return list[pick(services().random)];
}

Value parsePointer(const std::string& className, const std::string& objectId) {
  return {{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

}  // namespace vantrel
