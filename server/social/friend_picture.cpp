#include "social/friend_picture.hpp"

#include <array>
#include <cstdint>

namespace backend::social {

std::string friendPicture(const std::string& id) {
  // FNV-1a: stable across runs and builds, unlike std::hash.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : id) hash = (hash ^ c) * 16777619u;
  // The game's palette: blue, orange, gold, green, red, pink and the dark blue.
  static constexpr std::array<const char*, 7> kBackgrounds = {"#295999", "#ed8c33", "#f2b632", "#43a047",
                                                              "#e04f4f", "#ff5c8a", "#1e4677"};
  static constexpr std::array<const char*, 3> kFaces = {"#f5f2eb", "#fff7d6", "#ffffff"};
  const char* background = kBackgrounds[hash % kBackgrounds.size()];
  const char* face = kFaces[(hash / 7) % kFaces.size()];
  return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)") +
         R"(<rect width="100" height="100" fill=")" + background + R"("/>)" +
         R"(<circle cx="50" cy="40" r="19" fill=")" + face + R"("/>)" +
         R"(<path d="M14 100 C14 72 32 62 50 62 C68 62 86 72 86 100 Z" fill=")" + face + R"("/>)" + "</svg>";
}

}  // namespace backend::social
