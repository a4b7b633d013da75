#include "model/scores_manager.hpp"

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "online/server_api.hpp"
#include "online/server_error.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "SCORES";

// Only the four fields the backend takes of an answer.
Value reduceAnswer(const Value& answer) {
  Value out = Value::object();
  for (const char* key : {"score", "time", "isGood", "answer"}) {
    if (answer.is_object() && answer.contains(key)) out[key] = answer[key];
  }
  return out;
}

}  // namespace

Value RoundResult::toValue() const {
  return {{"roundNumber", roundNumber},      {"gameId", gameId}, {"roundId", roundId},
          {"scoreData", scoreData},          {"jokers", jokers}, {"isGood", isGood},
          {"state", static_cast<int>(state)}};
}

std::shared_ptr<RoundResult> RoundResult::fromValue(const Value& saved) {
  if (!saved.is_object() || !field(saved, "gameId").is_string() || !field(saved, "roundId").is_string()) return nullptr;
  auto entry = std::make_shared<RoundResult>();
  entry->gameId = saved["gameId"].get<std::string>();
  entry->roundId = saved["roundId"].get<std::string>();
  if (const Value& n = field(saved, "roundNumber"); n.is_number()) entry->roundNumber = n.get<int>();
  if (const Value& list = field(saved, "scoreData"); list.is_array()) {
    for (const Value& answer : list) entry->scoreData.push_back(reduceAnswer(answer));
  }
  if (const Value& j = field(saved, "jokers"); j.is_object()) entry->jokers = j;
  if (const Value& s = field(saved, "state"); s.is_number()) entry->state = static_cast<Status>(s.get<int>());
  return entry;
}

ScoresManager::ScoresManager(const ModelServices& app) : app_(app) {}
ScoresManager::~ScoresManager() = default;

Value ScoresManager::payload(const RoundResult& entry, const Value& config) {
  Value answers = Value::array();
  for (const Value& answer : entry.scoreData) answers.push_back(reduceAnswer(answer));
  return {{"answers", answers},
          {"jokers", entry.jokers},
          {"roundId", entry.roundId},
          {"platform", field(config, "platform")}};
}

std::shared_ptr<RoundResult> ScoresManager::addScore(const Value& record, RoundResult::OnEvent onEvent) {
  auto entry = RoundResult::fromValue(record);
  if (!entry) {
    app_.log.write(kTag, "A round result without match or round id is not queued", 3);
    return nullptr;
  }
  entry->state = Status::PROCESSING;
  entry->onEvent = std::move(onEvent);
  scores_[entry->gameId] = entry;
  uploadScore(entry);
  return entry;
}

void ScoresManager::subscribe(const std::string& gameId, RoundResult::OnEvent onEvent) {
  if (const auto it = scores_.find(gameId); it != scores_.end()) it->second->onEvent = std::move(onEvent);
}

void ScoresManager::uploadScore(const std::shared_ptr<RoundResult>& entry) {
  entry->state = Status::PROCESSING;
  entry->uploading = true;
  const Value body = payload(*entry, app_.config);
  save();  // the file holds the entry before the request leaves
  std::weak_ptr<bool> alive = alive_;
  app_.serverAPI.request("round/finish", body, [this, alive, entry](bool isError, const Value& data) {
    if (alive.expired()) return;
    entry->uploading = false;
    if (isError)
      onUploadError(data, entry);
    else
      onUploadSuccess(entry, data);
  });
}

void ScoresManager::onUploadSuccess(const std::shared_ptr<RoundResult>& entry, const Value& answer) {
  entry->state = Status::SUCCESS;
  // A newer result of the same match may have replaced this one meanwhile: it stays.
  if (const auto it = scores_.find(entry->gameId); it != scores_.end() && it->second == entry) scores_.erase(it);
  save();
  if (entry->onEvent) entry->onEvent(false, answer, *entry);
}

void ScoresManager::onUploadError(const Value& error, const std::shared_ptr<RoundResult>& entry) {
  entry->state = Status::FAIL;
  if (const Value code = gameErrorCode(error); !code.is_null()) {
    // Refused for a reason of the game (the match is over, too few coins): it would
    // be refused again at every refresh.
    app_.log.write(kTag,
                   "Score upload refused by the game server (" + valueToText(code) + "): the result of match " +
                       entry->gameId + " is dropped",
                   3);
    if (const auto it = scores_.find(entry->gameId); it != scores_.end() && it->second == entry) scores_.erase(it);
  } else {
    // A network failure or a time-out: kept (marked failed) until the player sends
    // it again or gives it up, so that closing the game on the retry question loses
    // no round.
    app_.log.write(kTag, "Score upload Failed " + error.dump(), 3);
  }
  save();
  if (entry->onEvent) entry->onEvent(true, error, *entry);
}

void ScoresManager::giveUp(const std::string& gameId) {
  const auto it = scores_.find(gameId);
  if (it == scores_.end() || it->second->uploading) return;
  scores_.erase(it);
  save();
}

void ScoresManager::save() const {
  Value file = Value::object();
  for (const auto& [gameId, entry] : scores_) file[gameId] = entry->toValue();
  saveJSON(app_.files, file, kFile);
}

void ScoresManager::load() {
  if (const auto saved = loadJSON(app_.files, kFile); saved && saved->is_object()) {
    std::map<std::string, std::shared_ptr<RoundResult>> queue;
    for (const auto& [gameId, record] : saved->items()) {
      const auto current = scores_.find(gameId);
      // An entry whose request is out stays as it is: one round is never sent twice at once.
      if (current != scores_.end() && current->second->uploading) {
        queue[gameId] = current->second;
      } else if (auto entry = RoundResult::fromValue(record)) {
        queue[gameId] = entry;
      }
    }
    for (const auto& [gameId, entry] : scores_) {
      if (entry->uploading && !queue.count(gameId)) queue[gameId] = entry;
    }
    scores_ = std::move(queue);
  }
  for (const auto& [gameId, entry] : scores_) {
    if (entry->uploading) continue;
    entry->onEvent = nullptr;  // nobody waits for a result sent again
    uploadScore(entry);
  }
}

}  // namespace vantrel
