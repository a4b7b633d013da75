/*
 * Keeps one round's questions, answers and totals consistent while they come from three sources: a
 * saved form, backend records and answers given on the device. Backend data passes through
 * loadFromServer, which checks the questions before it changes the round and then lets refresh lay
 * the answers over the local ones. Records are indexed by side and question, both counted from 1
 * outside and from 0 in the arrays, and ensureRecords must have sized them before they are
 * written. Totals follow from the records through getScore, which hides opponent points on
 * questions the local side has not answered.
 */
#include "model/round.hpp"

#include <algorithm>
#include <random>

#include "core/log.hpp"
#include "engine/core/loop.hpp"
#include "model/model_context.hpp"
#include "model/playlists_manager.hpp"
#include "model/record_fields.hpp"
#include "model/scoring.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {

// Serves both as the smallest pool and as the number of draws: with exactly three eligible
// categories the draws choose among 3, 2 and 1.
constexpr int kMinEligible = 3;
// The questions and their music have to come as full records, because loadFromServer ignores
// questions that lack a "type" text.
constexpr const char* kRoundInclude = "questions,answers1,answers2,category,questions.music";

int configQuestions(const Value& config) {
  const Value& v = field(field(config, "matches"), "nbQuestions");
  // A missing, fractional, zero or negative setting gives 5; a setting of 7 gives 7.
  return v.is_number_integer() && v.get<int>() > 0 ? v.get<int>() : 5;
}

bool validSide(int side) { return side == 1 || side == 2; }

// Entry q (from 1) of a backend answer list, when it holds one.
const Value* answerEntry(const Value& list, int q) {
  if (!list.is_array() || static_cast<std::size_t>(q) > list.size()) return nullptr;
  const Value& entry = list[q - 1];
  // A null or other non-object entry means that this question has no backend answer.
  return entry.is_object() ? &entry : nullptr;
}

}  // namespace

// Both ways of loading size the records from the config, so the context is needed for a saved
// round as well. The player indexes come from the caller and are not read from the saved form.
Round::Round(const Value& record, int playerIndexIn, int opponentIndexIn, bool fromSave, const ModelContext* context)
    : playerIndex(playerIndexIn), opponentIndex(opponentIndexIn), context_(context) {
  currentQuestion = 1;
  if (fromSave) {
    // The saved form brings back everything, jokers and sharing included.
    load(record);
    return;
  }
  loadError_ = loadFromServer(record);
  if (loadError_) {
    // Keep the round and its answers; only the unplayable questions are left out.
    Value withoutQuestions = record;
    if (withoutQuestions.is_object()) withoutQuestions.erase("questions");
    // Without questions there is nothing left to refuse, so this second call cannot fail and its
    // result is not needed. The first error stays in loadError_.
    loadFromServer(withoutQuestions);
  }
  jokers = {};
  shared = false;
}

// The record holds nothing but an id, so the round starts with no questions, blank answers for
// both sides and the state "created".
std::shared_ptr<Round> Round::temporary(int playerIndex, int opponentIndex, const ModelContext* context) {
  return std::make_shared<Round>(Value{{"objectId", "temp"}}, playerIndex, opponentIndex, false, context);
}

int Round::nbQuestions() const { return configQuestions(app().config); }

void Round::ensureRecords() {
  const std::size_t n = static_cast<std::size_t>(nbQuestions());
  for (auto& side : scores) {
    // Lists only grow: going from five questions to seven adds two blank records, and a lower
    // setting drops no answers.
    if (side.size() < n) side.resize(n);
  }
}

// Answers and questions are appended, so this must run on a newly made round, as the constructor
// does.
void Round::load(const Value& saved) {
  objectId = records::text(saved, "objectId");
  currentQuestion = static_cast<int>(records::integer(saved, "currentQuestion", 1));
  if (records::hasText(saved, "playlist")) playlist = records::text(saved, "playlist");
  const Value& totals = field(saved, "totalScores");
  const Value& answers = field(saved, "scores");
  for (int side = 1; side <= 2; ++side) {
    if (totals.is_array() && totals.size() >= static_cast<std::size_t>(side)) {
      totalScores[side - 1] = {records::integer(totals[side - 1], "score"),
                               records::flag(totals[side - 1], "answered")};
    }
    if (answers.is_array() && answers.size() >= static_cast<std::size_t>(side) && answers[side - 1].is_array()) {
      for (const Value& r : answers[side - 1]) scores[side - 1].push_back(AnswerRecord::fromValue(r));
    }
  }
  // Padding comes after the saved answers are appended; done earlier, it would push them behind
  // the blank records.
  ensureRecords();
  state = records::text(saved, "state", "created");
  const Value& savedQuestions = field(saved, "questions");
  if (savedQuestions.is_array()) {
    for (const Value& q : savedQuestions) questions.push_back(Question::fromSave(q));
  }
  playlists = records::texts(field(saved, "playlists"));
  const Value& j = field(saved, "jokers");
  jokers = {records::integer(j, "bomb"), records::integer(j, "cheat"), records::integer(j, "timer")};
  shared = records::flag(saved, "shared");
  isTemp = records::flag(saved, "isTemp");
}

std::optional<Value> Round::loadFromServer(const Value& record) {
  // Questions first, so that an unplayable record changes nothing.
  std::vector<Question> built;
  const Value& recordQuestions = field(record, "questions");
  // The first question stands for the list: a bare pointer carries no "type", so such a list is
  // treated as not included.
  const bool included =
      recordQuestions.is_array() && !recordQuestions.empty() && field(recordQuestions[0], "type").is_string();
  const std::string playlistId = records::pointerId(field(record, "playlist"));
  // The record's own category wins, then the one the round already has, then an empty id.
  const std::string categoryId = field(record, "playlist").is_object() ? playlistId : playlist.value_or("");
  if (included) {
    const Value& badAnswers = field(record, "badAnswers");
    for (std::size_t i = 0; i < recordQuestions.size(); ++i) {
      // Wrong answers lie on the round in a list parallel to the questions, so each set is put
      // into a copy of its question, where Question::fromServer looks for it.
      Value q = recordQuestions[i];
      if (badAnswers.is_array() && i < badAnswers.size()) {
        if (q.is_object()) q["badAnswers"] = badAnswers[i];
      }
      std::string error;
      auto question = Question::fromServer(q, categoryId, app().config, &error);
      if (!question) {
        app().log.write("ROUND", "Round " + records::text(record, "objectId") + ": " + error, 4);
        return Value{{"code", kMissingQuestion}, {"error", error}};
      }
      built.push_back(std::move(*question));
    }
  }
  // Nothing fails from here on. The new list replaces the old one whole, and is empty when the
  // record included no questions.
  objectId = records::text(record, "objectId");
  questions = std::move(built);
  refresh(record);
  // Comes after the questions are replaced, so the new ones receive the id too. A record without a
  // category object leaves the round's choice alone.
  if (field(record, "playlist").is_object()) setPlaylistId(playlistId);
  return std::nullopt;
}

void Round::refresh(const Value& record) {
  state = records::text(record, "state", "created");
  ensureRecords();
  const int n = nbQuestions();
  for (int side = 1; side <= 2; ++side) {
    const Value& list = field(record, side == 1 ? "answers1" : "answers2");
    // Entries beyond the configured number are ignored, and a question without an entry keeps its
    // local record.
    for (int q = 1; q <= n; ++q) {
      AnswerRecord& mine = scores[side - 1][q - 1];
      if (const Value* entry = answerEntry(list, q)) {
        mine.score = records::integer(*entry, "score");
        mine.time = records::number(*entry, "time");
        mine.isGood = records::flag(*entry, "isGood");
        mine.answered = true;
        mine.answer =
            records::hasText(*entry, "answer") ? std::optional(records::text(*entry, "answer")) : std::nullopt;
        totalScores[side - 1].answered = true;
        // Ends on the last question the backend holds for the local player: entries for 1, 2 and 3
        // give 3, and no entries leave it as it was.
        if (side == playerIndex) currentQuestion = q;
      }
    }
  }
  // Both sums wait until both sides are merged, because the opponent's sum depends on which
  // questions the local side has answered.
  getScore(1);
  getScore(2);
}

// Null while the round has no questions, as in a temporary one. The pointer lasts only until
// loadFromServer replaces the list.
Question* Round::getCurrentQuestion() {
  if (currentQuestion < 1 || static_cast<std::size_t>(currentQuestion) > questions.size()) return nullptr;
  return &questions[currentQuestion - 1];
}

const AnswerRecord* Round::record(int side, int question) const {
  if (!validSide(side) || question < 1 || static_cast<std::size_t>(question) > scores[side - 1].size()) return nullptr;
  return &scores[side - 1][question - 1];
}

long long Round::answerQuestion(int side, double seconds, Status status, const std::string& answerText) {
  if (!validSide(side)) return 0;
  ensureRecords();
  // Clamped once, up front, so that the points, the question's copy and the round's record all
  // rest on the same time.
  const double time = clampAnswerTime(seconds);
  // Covers a round without questions; otherwise Question::answer gives the same points and also
  // stores its own copy.
  long long points = answerPoints(time, status);
  if (Question* q = getCurrentQuestion()) points = q->answer(side, time, status, answerText);
  const int n = static_cast<int>(scores[side - 1].size());
  // With no record for the current question the points are returned, but the round's records and
  // totals stay unchanged.
  if (currentQuestion < 1 || currentQuestion > n) return points;
  scores[side - 1][currentQuestion - 1] = {points, time, status == Status::SUCCESS, true, answerText};
  totalScores[side - 1].score += points;
  totalScores[side - 1].answered = true;
  const int other = 3 - side;
  const AnswerRecord& theirs = scores[other - 1][currentQuestion - 1];
  // When the local side answers after the opponent, the opponent's points are revealed here: 80
  // for us and 120 already recorded for them raise the totals by 80 and 120.
  if (theirs.answered) totalScores[other - 1].score += theirs.score;
  return points;
}

bool Round::finishQuestion() {
  // The real list decides when there is one, so a round with four questions ends after four even
  // if the config says five.
  const int count = questions.empty() ? nbQuestions() : static_cast<int>(questions.size());
  ++currentQuestion;
  // Of five questions, leaving the fourth gives 5 and false; leaving the fifth gives 6, which is
  // set back to 5, and true. Further calls keep returning true.
  if (currentQuestion > count) {
    currentQuestion = count;
    return true;
  }
  return false;
}

long long Round::getScore(int side) {
  if (!validSide(side)) return 0;
  const auto& mine = scores[side - 1];
  const auto& local = scores[playerIndex - 1];
  long long sum = 0;
  for (std::size_t q = 0; q < mine.size(); ++q) {
    // With opponent scores of 100, 50 and 80 and only the first two questions answered locally,
    // the opponent's sum is 150. The local side's own points all count.
    if (side == playerIndex || (q < local.size() && local[q].answered)) sum += mine[q].score;
  }
  totalScores[side - 1].score = sum;
  return sum;
}

// Looks at the last configured question alone, which relies on questions being answered in order.
bool Round::hasFinishedAnswering(int side) const {
  const AnswerRecord* r = record(side, nbQuestions());
  return r && r->answered;
}

bool Round::hasScore() const { return hasFinishedAnswering(1) || hasFinishedAnswering(2); }

void Round::setPlaylistId(const std::string& id) {
  playlist = id;
  // Each question carries its own copy of the category id, so both must change together.
  for (Question& q : questions) q.playlist = id;
}

namespace {

std::vector<std::string> eligible(const ModelContext* context, const std::string& country) {
  std::vector<std::string> ids;
  if (!context || !context->playlists) return ids;
  for (const Playlist& p : context->playlists->playlists) {
    // The catalogue is merged by label, so two entries could share an id; counting it twice would
    // let fewer than three distinct categories pass the minimum.
    if (p.isDefault && p.online && p.offeredIn(country) && std::find(ids.begin(), ids.end(), p.objectId) == ids.end()) {
      ids.push_back(p.objectId);
    }
  }
  return ids;
}

}  // namespace

std::optional<std::string> Round::getRandomPlaylist(const std::string& country) const {
  const std::vector<std::string> all = eligible(context_, country);
  // The minimum applies to all eligible categories, including those already offered, so the third
  // draw from a pool of three is still allowed.
  if (all.size() < static_cast<std::size_t>(kMinEligible)) return std::nullopt;
  std::vector<std::string> fresh;
  for (const std::string& id : all) {
    if (std::find(playlists.begin(), playlists.end(), id) == playlists.end()) fresh.push_back(id);
  }
  // Must come before the draw: the upper bound is inclusive, and size() - 1 would wrap around on
  // an empty list.
  if (fresh.empty()) return std::nullopt;
  std::uniform_int_distribution<std::size_t> pick(0, fresh.size() - 1);
  return fresh[pick(app().random)];
}

bool Round::generatePlaylists(const std::string& country) {
  // Earlier offers have to go first, because getRandomPlaylist excludes whatever is listed: with
  // four eligible and three still listed, only one could be drawn.
  playlists.clear();
  if (eligible(context_, country).size() < static_cast<std::size_t>(kMinEligible)) return false;
  for (int i = 0; i < kMinEligible; ++i) {
    // Drawn among those not offered yet, so three draws always end.
    auto id = getRandomPlaylist(country);
    if (!id) {
      // An incomplete offer is dropped, so callers find either three categories or none.
      playlists.clear();
      return false;
    }
    playlists.push_back(*id);
  }
  return true;
}

void Round::reload(Deferred deferred) {
  // Works only for a round owned by a shared_ptr. If the round is gone when the answer comes, the
  // deferred is neither fulfilled nor failed.
  std::weak_ptr<Round> weak = weak_from_this();
  const Value payload = {{"objectId", objectId}, {"query", {{"include", kRoundInclude}}}};
  app().serverAPI.request("round/update", payload, [weak, deferred](bool isError, const Value& data) {
    auto self = weak.lock();
    if (!self) return;
    if (isError) {
      deferred.fail(data);
      return;
    }
    // Unlike the constructor, this makes no second attempt without the questions: a refused record
    // leaves the round as it was and the caller gets code 700.
    if (auto error = self->loadFromServer(data)) {
      deferred.fail(*error);
      return;
    }
    deferred.success();
  });
}

void Round::downloadOneQuestion(int n, Deferred deferred) const {
  if (n < 1 || static_cast<std::size_t>(n) > questions.size()) {
    // A later turn, like every other answer.
    app().loop.post([deferred] { deferred.fail(Value{{"code", kMissingQuestion}}); });
    return;
  }
  questions[n - 1].download(deferred, app().downloads);
}

// The counterpart of load: lists are written with side 1 first, as load indexes them, and key
// names must stay the same in both. loadError_ is not saved.
Value Round::toValue() const {
  Value answers = Value::array(), totals = Value::array(), qs = Value::array();
  for (int side = 0; side < 2; ++side) {
    Value list = Value::array();
    for (const AnswerRecord& r : scores[side]) list.push_back(r.toValue());
    answers.push_back(list);
    totals.push_back({{"score", totalScores[side].score}, {"answered", totalScores[side].answered}});
  }
  for (const Question& q : questions) qs.push_back(q.toValue());
  Value v = {{"objectId", objectId},
             {"playerIndex", playerIndex},
             {"opponentIndex", opponentIndex},
             {"questions", qs},
             {"currentQuestion", currentQuestion},
             {"playlists", playlists},
             {"scores", answers},
             {"totalScores", totals},
             {"state", state},
             {"jokers", jokers.toValue()},
             {"shared", shared},
             {"isTemp", isTemp}};
  // Written only when chosen, so that load leaves the optional empty for a round without a
  // category.
  if (playlist) v["playlist"] = *playlist;
  return v;
}

}  // namespace vantrel
