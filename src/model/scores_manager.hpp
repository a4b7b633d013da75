#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/enums.hpp"
#include "core/value.hpp"
#include "model/model_context.hpp"

namespace vantrel {

// One finished round of the local player, waiting for the backend.
struct RoundResult {
  // (false, answer, entry) after a success; (true, error, entry) after a failure.
  using OnEvent = std::function<void(bool isError, const Value& data, const RoundResult& entry)>;

  int roundNumber = 1;
  std::string gameId;
  std::string roundId;
  Value scoreData = Value::array();  // {score, time, isGood, answer} in question order
  Value jokers = {{"bomb", 0}, {"cheat", 0}, {"timer", 0}};
  bool isGood = false;
  Status state = Status::PROCESSING;
  OnEvent onEvent;  // memory only

  bool uploading = false;  // a request of this very entry is out in this run

  Value toValue() const;
  static std::shared_ptr<RoundResult> fromValue(const Value& saved);
};

// The results of finished rounds, kept in "scores_to_upload.json" from before
// their request leaves until the backend took them, so none is lost when the app
// stops mid-upload or on the retry question.
class ScoresManager {
 public:
  static constexpr const char* kFile = "scores_to_upload.json";

  explicit ScoresManager(const ModelServices& app);
  ~ScoresManager();
  ScoresManager(const ScoresManager&) = delete;
  ScoresManager& operator=(const ScoresManager&) = delete;

  // Queues the record's result (replacing any of its match) and uploads it.
  std::shared_ptr<RoundResult> addScore(const Value& record, RoundResult::OnEvent onEvent = nullptr);
  void subscribe(const std::string& gameId, RoundResult::OnEvent onEvent);
  void uploadScore(const std::shared_ptr<RoundResult>& entry);
  // The player chose not to send the match's failed result again.
  void giveUp(const std::string& gameId);
  void save() const;
  // Reads the file and sends again every entry that is not already out.
  void load();

  const std::map<std::string, std::shared_ptr<RoundResult>>& scores() const { return scores_; }

  // The request payload of an entry.
  static Value payload(const RoundResult& entry, const Value& config);

 private:
  void onUploadSuccess(const std::shared_ptr<RoundResult>& entry, const Value& answer);
  void onUploadError(const Value& error, const std::shared_ptr<RoundResult>& entry);

  const ModelServices& app_;
  std::map<std::string, std::shared_ptr<RoundResult>> scores_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
