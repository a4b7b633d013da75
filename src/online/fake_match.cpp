/*
 * Makes up a match as a JSON record, working from the top down. generateGame settles the state,
 * the players and the current round, then has generateRound build the rounds up to that one. A
 * running round gets questions and sums their scores, other rounds get drawn scores, and the match
 * adds up its rounds. The state and currentRound must be in the record before a round is
 * generated, because generateRound reads them from there.
 */
#include "online/fake_match.hpp"

namespace vantrel {

namespace {

// Stands in for a user or song when the list is empty. It lives at namespace scope because it is
// returned by reference.
const Value kNothing = Value::object();

Value twoScores(int a, int b) { return Value::array({{{"score", a}}, {{"score", b}}}); }

int scoreOf(const Value& side) { return side.value("score", 0); }

}  // namespace

// Both ends are included, and lo must not exceed hi.
int FakeData::draw(int lo, int hi) const { return std::uniform_int_distribution<int>(lo, hi)(random); }

const Value& FakeData::randomUser() const {
  if (users.empty()) return kNothing;
  return users[static_cast<std::size_t>(draw(1, static_cast<int>(users.size())) - 1)];
}

const Value& FakeData::randomSong() const {
  if (songs.empty()) return kNothing;
  return songs[static_cast<std::size_t>(draw(1, static_cast<int>(songs.size())) - 1)];
}

FakeMatch::FakeMatch(const FakeData& data, bool isNew) : data_(data) { generateGame(isNew); }

void FakeMatch::generateGame(bool isNew) {
  match = {
      {"state", "FINISHED"}, {"rounds", Value::array()}, {"id", data_.randomId()}, {"playlistId", data_.draw(1, 10)}};
  match["playlists"] = Value::array({data_.draw(1, 10), data_.draw(1, 10), data_.draw(1, 10)});
  // The draws are nested: CREATED has 1/8, BEGAN half of the remaining 7/8, CANCELLED a fifth of
  // what is left after that, and FINISHED the rest, about 35 percent.
  if (data_.draw(1, 8) == 2) {
    match["state"] = "CREATED";
    match.erase("playlistId");
  } else if (data_.draw(1, 2) == 2) {
    match["state"] = "BEGAN";
  } else if (data_.draw(1, 5) == 2) {
    match["state"] = "CANCELLED";
  }
  // Overrides the drawn state before it is read below, so a new match gets one player and one
  // round.
  if (isNew) match["state"] = "CREATED";
  const std::string state = match["state"];

  Value players = Value::array({data_.player});
  if (state != "CREATED") {
    players.push_back(data_.randomUser());
    // Puts the player second in about one match in six, so screens meet both orders.
    if (data_.draw(1, 6) == 2) std::swap(players[0], players[1]);
  }
  match["players"] = std::move(players);

  // CREATED and CANCELLED matches keep a single round.
  int current = 1;
  if (state == "FINISHED") current = kRounds;
  if (state == "BEGAN") current = data_.draw(1, kRounds);
  match["currentRound"] = current;

  int total[2] = {0, 0};
  for (int i = 1; i <= current; ++i) {
    generateRound(i, false);
    for (std::size_t side = 0; side < 2; ++side) total[side] += scoreOf(round(i)["scores"][side]);
  }
  match["scores"] = twoScores(total[0], total[1]);
}

void FakeMatch::generateRound(int index, bool forcePlaying) {
  Value r = {{"id", index},          {"state", "CREATED"},        {"playlists", Value::array({1, 3, 2})},
             {"currentQuestion", 1}, {"scores", twoScores(0, 0)}, {"questions", Value::array()}};
  // Rounds count from 1. Padding with empty records makes sure the slot exists: index 3 on an
  // empty list creates three.
  auto& rounds = match["rounds"];
  while (rounds.size() < static_cast<std::size_t>(index)) rounds.push_back(Value::object());
  const std::string state = match["state"];
  const int current = match.value("currentRound", 1);
  if (state == "BEGAN") {
    // With currentRound 3, rounds 1 and 2 are FINISHED, round 3 is BEGAN or stays CREATED by an
    // even draw, and a later one stays CREATED.
    if (index < current) {
      r["state"] = "FINISHED";
      r["currentQuestion"] = kQuestions;
    } else if (index == current) {
      const bool playing = data_.draw(1, 2) == 2;
      if (playing || forcePlaying) {
        r["state"] = "BEGAN";
        r["currentQuestion"] = data_.draw(1, kQuestions);
      }
    }
  } else if (state == "FINISHED") {
    r["state"] = "FINISHED";
    r["currentQuestion"] = kQuestions;
  }
  const std::string roundState = r["state"];
  if (roundState == "BEGAN" || roundState == "FINISHED") r["playlistId"] = data_.draw(1, 10);
  // Stored before the questions are made, since generateQuestions reads the round back from the
  // match. r is moved from here, which is why roundState was copied out earlier.
  round(index) = std::move(r);

  if (roundState == "BEGAN") {
    generateQuestions(index);
    int total[2] = {0, 0};
    for (const auto& q : round(index)["questions"]) {
      for (std::size_t side = 0; side < 2; ++side) total[side] += scoreOf(q["scores"][side]);
    }
    round(index)["scores"] = twoScores(total[0], total[1]);
  } else {
    // Drawn in its own statement because C++ leaves the order of argument evaluation open; two
    // draws in one call could land on different sides with another compiler.
    const int a = data_.draw(1, 500);
    round(index)["scores"] = twoScores(a, data_.draw(1, 500));
  }
}

// Expects the round to be stored already, with its currentQuestion set.
void FakeMatch::generateQuestions(int index) {
  Value& r = round(index);
  const int current = r.value("currentQuestion", 1);
  Value questions = Value::array();
  for (int i = 1; i <= kQuestions; ++i) questions.push_back(generateQuestion(r, i, i > current));
  r["questions"] = std::move(questions);
}

Value FakeMatch::generateQuestion(const Value& /*round*/, int index, bool bothAnswered) const {
  const Value& song = data_.randomSong();
  // The empty defaults let a missing song, or one lacking fields, still produce a complete
  // question.
  const std::string title = song.value("title", "");
  Value bad = Value::array();
  for (int i = 0; i < 3; ++i) bad.push_back(data_.randomSong().value("title", ""));
  Value q = {{"id", index},           {"uid", data_.randomId()},           {"good", title},
             {"bad", std::move(bad)}, {"cover", song.value("cover", "")},  {"audio", song.value("url", "")},
             {"title", title},        {"artist", song.value("artist", "")}};
  Value scores = Value::array();
  for (int side = 0; side < 2; ++side) scores.push_back({{"answered", true}, {"score", data_.draw(1, 100)}});
  if (!bothAnswered) {
    // Blanks exactly one side, the second in about one case in six. Its score of 0 adds nothing to
    // the round's total.
    const std::size_t side = data_.draw(1, 6) == 2 ? 1 : 0;
    scores[side] = {{"answered", false}, {"score", 0}};
  }
  q["scores"] = std::move(scores);
  return q;
}

}  // namespace vantrel
