#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "engine/io/files.hpp"
#include "online/server_api_hooks.hpp"

namespace vantrel {

// The offline backend: one made-up answer per request name, drawn once from the
// first names and songs of the resource folder and never changed afterwards.
// A missing or broken resource file leaves its list empty (names and song
// fields then come out as empty texts).
class FakeAPI final : public FakeAnswers {
 public:
  static constexpr int kMatches = 20;
  static constexpr int kUsers = 50;
  static constexpr int kFriends = 10;
  static constexpr const char* kFirstNames = "data/first_names.json";
  static constexpr const char* kSongs = "data/songs.json";
  static constexpr const char* kCategoryServer = "http://127.0.0.1:1337/files/";

  FakeAPI(const engine::Files& files, std::mt19937_64& random, std::int64_t nowSeconds);

  std::optional<Value> answerFor(const std::string& name) const override;

 private:
  std::map<std::string, Value> answers_;
};

}  // namespace vantrel
