#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend::game {

// Serialised views of matches as `me` lists them (everything but the players, whose records
// change on their own), by match. Every change of a match or of one of its rounds saves the
// match with a new revision and a new updatedAt, so an entry is right for as long as both
// are the ones it was made from. Filled only from committed reads.
class MatchViewCache {
 public:
  using Text = std::shared_ptr<const std::string>;

  // The view made from this state of the match, or null.
  Text find(const std::string& matchId, std::int64_t revision, const std::string& updatedAt) const;
  void put(const std::string& matchId, std::int64_t revision, const std::string& updatedAt, Text text);
  std::size_t size() const;

 private:
  static constexpr std::size_t MAX_ENTRIES = 20000;
  struct Entry {
    std::int64_t revision;
    std::string updatedAt;
    Text text;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace backend::game
