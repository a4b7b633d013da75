#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/enums.hpp"
#include "core/value.hpp"
#include "model/round.hpp"
#include "model/user.hpp"

namespace vantrel {

struct ModelContext;

// The device's copy of one two-player match: the backend's Match record merged
// with the answers given here and not uploaded yet. Sides are 1 and 2.
class Game {
 public:
  static constexpr const char* kSavedDefaultTime = "2015-07-08T13:48:10.203";

  // From a backend Match record: null when the local player (me) is neither side.
  static std::shared_ptr<Game> fromServer(const Value& record, std::shared_ptr<User> me, const ModelContext* context);
  // From the saved form; always succeeds.
  static std::shared_ptr<Game> fromSave(const Value& saved, std::shared_ptr<User> me, const ModelContext* context);

  explicit Game(const ModelContext* context) : context_(context) {}

  std::string objectId;
  std::string status;
  std::string updatedAt;
  std::array<std::shared_ptr<User>, 2> players;  // index = side - 1
  int playerIndex = 1;
  int opponentIndex = 2;
  std::array<long long, 2> scores{0, 0};  // the match totals, index = side - 1
  int currentRound = 1;
  std::vector<std::shared_ptr<Round>> rounds;  // index = round number - 1
  Value playlists = Value::array();            // category records offered by the backend
  std::vector<std::string> tempCats;
  bool yourTurn = false;
  bool shared = false;

  bool load(const Value& saved, std::shared_ptr<User> me);
  // False, changing nothing, when the local player is neither side.
  bool loadFromServer(const Value& record, std::shared_ptr<User> me);
  bool refresh(const Value& record);

  void addRound(int index, const Value& roundRecord);
  Round* getCurrentRound() const;
  Question* getCurrentQuestion() const;
  // Never past the last round.
  void incrementCurrentRound();

  // Records the local player's answer to the current question; true when it was the round's last.
  bool finishQuestion(double seconds, Status status, const std::string& answerText);
  // Opens the next round as a temporary one ("choose_playlist") once both sides
  // have finished the current one; never past the last round, never on a match
  // that is over. True when a round was opened.
  bool prepareChooseCategory();
  bool isMyTurn() const;
  // Both sides have answered the last round: nothing is left to play.
  bool isComplete() const;

  void refreshTotalScore();
  void addRoundScore(int side, int lastRound);
  long long getTotalScore(int side);

  bool isCancelled() const;
  bool isFinished() const;
  bool hasKnownStatus() const;
  // Whole hours before the backend expires the match (negative once past).
  long long getExpirationTime() const;

  User* opponent() const { return players[opponentIndex - 1].get(); }
  const ModelContext* context() const { return context_; }

  Value toValue() const;

 private:
  // The app pieces of the context (a match is always made with one that has them).
  const ModelServices& app() const { return *context_->app; }

  const ModelContext* context_ = nullptr;
};

// The rounds of a match (config matches.nbRounds, 6 by default).
int configRounds(const Value& config);

}  // namespace vantrel
