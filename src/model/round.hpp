#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/enums.hpp"
#include "core/promise.hpp"
#include "core/value.hpp"
#include "model/answer_record.hpp"
#include "model/model_context.hpp"
#include "model/question.hpp"

namespace vantrel {

struct ModelContext;

// A side's round total and whether it has answered any question of the round.
struct RoundTotal {
  long long score = 0;
  bool answered = false;
};

struct Jokers {
  long long bomb = 0;
  long long cheat = 0;
  long long timer = 0;
  Value toValue() const { return {{"bomb", bomb}, {"cheat", cheat}, {"timer", timer}}; }
};

// One round of a match: five questions of one category, both sides' answers and
// totals, the categories offered for it and the jokers the local player used.
class Round : public std::enable_shared_from_this<Round> {
 public:
  static constexpr int kMissingQuestion = 700;

  // From a backend Round record, or (fromSave) from the saved form.
  Round(const Value& record, int playerIndex, int opponentIndex, bool fromSave = false,
        const ModelContext* context = nullptr);
  // A round that exists only on this device until the backend makes it.
  static std::shared_ptr<Round> temporary(int playerIndex, int opponentIndex, const ModelContext* context);

  std::string objectId;
  int playerIndex = 1;
  int opponentIndex = 2;
  std::vector<Question> questions;
  int currentQuestion = 1;
  std::optional<std::string> playlist;
  std::vector<std::string> playlists;
  std::array<std::vector<AnswerRecord>, 2> scores;  // index = side - 1, then question - 1
  std::array<RoundTotal, 2> totalScores;
  std::string state = "created";
  Jokers jokers;
  bool shared = false;
  bool isTemp = false;

  // Merges a backend record. With included questions that cannot be played (fewer
  // than three wrong answers) nothing changes and the error {code 700, error} is returned.
  std::optional<Value> loadFromServer(const Value& record);
  // The backend's answers over the device's: answers given here and not yet on the
  // backend stay, an answered record never turns blank.
  void refresh(const Value& record);

  void setCurrentQuestion(int n) { currentQuestion = n; }
  Question* getCurrentQuestion();
  // Records one answer of a side and returns its points.
  long long answerQuestion(int side, double seconds, Status status, const std::string& answerText);
  // Moves to the next question; true (staying on the last) once the round is over.
  bool finishQuestion();
  // The side's total, recomputed; the opponent's points count only on questions
  // the local side has answered.
  long long getScore(int side);
  bool hasFinishedAnswering(int side) const;
  bool hasScore() const;
  bool bothFinished() const { return hasFinishedAnswering(1) && hasFinishedAnswering(2); }
  void setPlaylistId(const std::string& id);
  const AnswerRecord* record(int side, int question) const;

  // Draws three distinct free categories offered in the country; false (and no
  // offer) with fewer than three eligible.
  bool generatePlaylists(const std::string& country);
  // One eligible category not offered yet; nothing with fewer than three eligible.
  std::optional<std::string> getRandomPlaylist(const std::string& country) const;

  // "round/update", merged; success() or fail(the backend's or the merge's error).
  void reload(Deferred deferred);
  // Question n's preview; fail({code 700}) when there is no such question.
  void downloadOneQuestion(int n, Deferred deferred) const;

  // Set when the construction had to leave the record's questions out.
  const std::optional<Value>& loadError() const { return loadError_; }

  Value toValue() const;

 private:
  void load(const Value& saved);
  void ensureRecords();
  int nbQuestions() const;
  // The app pieces of the context (a round is always made with one that has them).
  const ModelServices& app() const { return *context_->app; }

  const ModelContext* context_ = nullptr;
  std::optional<Value> loadError_;
};

}  // namespace vantrel
