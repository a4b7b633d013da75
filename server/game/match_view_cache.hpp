#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/store.hpp"

namespace backend::game {

// Serialised views of matches as `me` lists them (everything but the players, whose records
// change on their own), and of the players as others see them. An entry is found only for
// the very record text (and, for a match, update time) it was made from, so reading a record
// is enough to check it, without parsing it. A match's rounds are not part of its record:
// every change of one saves the match with a new revision, so its text changes too.
// Filled only from committed reads.
class MatchViewCache {
 public:
  using Text = std::shared_ptr<const std::string>;
  struct Match {
    std::string updatedAt, fields;  // what it was made from
    std::int64_t revision = 0;
    std::string status, player1, player2;
    Text view;                      // the members of the listed match without its players
    std::vector<ChangeKey> rounds;  // the change keys of its rounds
  };

  std::shared_ptr<const Match> findMatch(const std::string& matchId, const std::string& updatedAt,
                                         const std::string& fields) const;
  void putMatch(const std::string& matchId, std::shared_ptr<const Match> match);

  // A player's listing for any caller but the player: it depends on the record alone.
  Text findPlayer(const std::string& userId, const std::string& fields) const;
  void putPlayer(const std::string& userId, std::string fields, Text listing);

  std::size_t size() const;

 private:
  static constexpr std::size_t kMaxEntries = 20000;
  struct Player {
    std::string fields;
    Text listing;
  };
  // Readers share it; entries are compared after it is let go.
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Match>> matches_;
  std::unordered_map<std::string, std::shared_ptr<const Player>> players_;
};

}  // namespace backend::game
