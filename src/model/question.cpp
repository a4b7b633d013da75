/*
 * Builds questions from two different shapes, scores the answers to them and writes them back out.
 * A backend record nests the track under "music" and is refused when wrong answers are lacking,
 * while the saved form is flat and is read back as toValue wrote it. Each question keeps its own
 * result for both sides, filled by answer or from a stored "scores" list.
 */
#include "model/question.hpp"

#include "core/downloads.hpp"
#include "model/record_fields.hpp"
#include "model/scoring.hpp"

namespace vantrel {

namespace {

// The closing slash is needed, because "track/" and the track id are appended directly; a
// configured address must end the same way.
constexpr const char* kDefaultWebPlayer = "https://open.spotify.com/";

std::string webPlayer(const Value& config) {
  const Value& url = field(field(config, "spotify"), "webPlayerUrl");
  return url.is_string() ? url.get<std::string>() : kDefaultWebPlayer;
}

}  // namespace

Value QuestionScore::toValue() const {
  Value v = {{"score", score}, {"answered", answered}, {"time", time}};
  // Unset members are left out, so that fromValue can tell "no answer yet" from status 0 or an
  // empty answer.
  if (status) v["status"] = *status;
  if (answer) v["answer"] = *answer;
  return v;
}

QuestionScore QuestionScore::fromValue(const Value& saved) {
  QuestionScore s;
  s.score = records::integer(saved, "score");
  s.answered = records::flag(saved, "answered");
  s.time = records::number(saved, "time");
  // The type is tested first because records::integer would turn a missing status into 0, which
  // would then look like a real one.
  if (field(saved, "status").is_number()) s.status = static_cast<int>(records::integer(saved, "status"));
  if (records::hasText(saved, "answer")) s.answer = records::text(saved, "answer");
  return s;
}

std::optional<Question> Question::fromServer(const Value& record, const std::string& playlistId, const Value& config,
                                             std::string* error) {
  Question q;
  q.objectId = records::text(record, "objectId");
  const std::vector<std::string> wrong = records::texts(field(record, "badAnswers"));
  // texts() has already dropped entries that are not strings, so ["A", 7, "B"] counts as two and
  // the question is refused. With more than three, the first three are kept.
  if (wrong.size() < kWrongAnswers) {
    if (error) {
      *error = "question " + q.objectId + " has " + std::to_string(wrong.size()) + " wrong answers, 3 are needed";
    }
    return std::nullopt;
  }
  q.bad.assign(wrong.begin(), wrong.begin() + kWrongAnswers);
  q.playlist = playlistId;
  q.answerType = records::text(record, "type");
  const Value& music = field(record, "music");
  q.title = records::text(music, "title");
  q.artist = records::text(music, "artist");
  q.cover = records::text(music, "cover");
  q.audio = records::text(music, "url");
  q.spotifyId = records::text(music, "spotifyId");
  q.spotifyUrl = webPlayer(config) + "track/" + q.spotifyId;
  // This has to follow the reading of title and artist, since the right answer is copied from one
  // of them.
  q.good = q.answerType == "artist" ? q.artist : q.title;
  const Value& scores = field(record, "scores");
  if (scores.is_array()) {
    // Bounded by both lists: a record with one entry fills side 1 and leaves side 2 unanswered.
    for (std::size_t i = 0; i < q.scores.size() && i < scores.size(); ++i)
      q.scores[i] = QuestionScore::fromValue(scores[i]);
  }
  return q;
}

// The keys must match those of toValue, for instance "answerType" where the backend says "type".
// The track link is taken as saved, so a later change of the configured web player does not alter
// it.
Question Question::fromSave(const Value& saved) {
  Question q;
  q.objectId = records::text(saved, "objectId");
  q.playlist = records::text(saved, "playlist");
  q.answerType = records::text(saved, "answerType");
  q.good = records::text(saved, "good");
  q.bad = records::texts(field(saved, "bad"));
  q.title = records::text(saved, "title");
  q.artist = records::text(saved, "artist");
  q.cover = records::text(saved, "cover");
  q.audio = records::text(saved, "audio");
  q.spotifyId = records::text(saved, "spotifyId");
  q.spotifyUrl = records::text(saved, "spotifyUrl");
  const Value& scores = field(saved, "scores");
  if (scores.is_array()) {
    for (std::size_t i = 0; i < q.scores.size() && i < scores.size(); ++i)
      q.scores[i] = QuestionScore::fromValue(scores[i]);
  }
  return q;
}

void Question::download(Deferred deferred, Downloads& downloads) const {
  // The callback holds the deferred and not the question, so the question may be gone by the time
  // the file arrives.
  downloads.loadFile(previewName(), engine::Folder::Temporary, audio, [deferred](const DownloadResult& result) {
    if (result.ok) {
      deferred.success(toInt(Status::OK));
    } else {
      deferred.fail(result.reason);
    }
  });
}

long long Question::answer(int side, double seconds, Status status, const std::string& answerText) {
  const long long points = answerPoints(seconds, status);
  // Side 2 is kept at index 1. For another side number the points are still returned, but nothing
  // is stored; a second answer of the same side replaces the first.
  if (side == 1 || side == 2) {
    QuestionScore& s = scores[side - 1];
    s.answered = true;
    s.score = points;
    s.time = seconds;
    s.status = toInt(status);
    s.answer = answerText;
  }
  return points;
}

Value Question::toValue() const {
  Value list = Value::array();
  for (const QuestionScore& s : scores) list.push_back(s.toValue());
  return {{"objectId", objectId}, {"playlist", playlist},   {"answerType", answerType}, {"good", good},
          {"bad", bad},           {"title", title},         {"artist", artist},         {"cover", cover},
          {"audio", audio},       {"spotifyId", spotifyId}, {"spotifyUrl", spotifyUrl}, {"scores", list}};
}

}  // namespace vantrel
