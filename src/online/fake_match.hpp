#pragma once

#include <random>

#include "core/value.hpp"

namespace vantrel {

// What the made-up answers are drawn from.
struct FakeData {
  std::mt19937_64& random;
  Value users = Value::array();  // fake users, {nickname, avatar, facebook, id}
  Value songs = Value::array();  // {title, artist, cover, url}
  Value player;                  // the player's own fake user

  // A uniform integer from lo to hi, both included.
  int draw(int lo, int hi) const;
  int randomId() const { return draw(10000, 9999999); }
  const Value& randomUser() const;
  const Value& randomSong() const;
};

// A made-up match of the offline backend, in its own record layout
// (players and scores, not the backend's records).
class FakeMatch {
 public:
  static constexpr int kRounds = 6;
  static constexpr int kQuestions = 5;

  FakeMatch(const FakeData& data, bool isNew);

  void generateGame(bool isNew);
  // Rounds are numbered from 1, as their ids.
  void generateRound(int index, bool forcePlaying);
  void generateQuestions(int index);
  Value generateQuestion(const Value& round, int index, bool bothAnswered) const;

  Value& round(int index) { return match["rounds"][static_cast<std::size_t>(index - 1)]; }

  Value match;

 private:
  const FakeData& data_;
};

}  // namespace vantrel
