/*
 * Builds a round by walking a playlist's songs in random order and turning them into questions
 * until kQuestionsPerRound are made. createRound gathers the pools of titles and artists with
 * distinctValues, and wrongAnswers draws from one of them for each question. Question rows are
 * inserted as the walk goes, since the Round row written last stores pointers to their ids. The
 * caller's generator drives every random choice.
 */
#include "game/round_builder.hpp"

#include <algorithm>
#include <set>

#include "game/game_rules.hpp"

namespace backend::game {

namespace {

// Keeps the first occurrence of each value and skips missing or empty ones: A, B, A gives A, B.
// Without this an artist with several songs could appear twice among the wrong answers.
std::vector<std::string> distinctValues(const std::vector<Value>& music, const char* key) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const Value& m : music) {
    const std::string v = m.value(key, "");
    if (!v.empty() && seen.insert(v).second) out.push_back(v);
  }
  return out;
}

// Three wrong answers drawn from the pool, none equal to the right one; empty if too few.
std::vector<std::string> wrongAnswers(const std::vector<std::string>& pool, const std::string& good,
                                      std::mt19937& random) {
  std::vector<std::string> candidates;
  for (const auto& v : pool)
    if (v != good) candidates.push_back(v);
  // A pool of four that holds the right answer leaves just three candidates; a pool of three
  // leaves two and gives none.
  if (candidates.size() < 3) return {};
  std::shuffle(candidates.begin(), candidates.end(), random);
  candidates.resize(3);
  return candidates;
}

}  // namespace

std::optional<Value> createRound(GameCall& g, const MatchState& state, const Value& playlist, int chooser,
                                 std::mt19937& random) {
  const std::string playlistId = playlist.value("objectId", "");
  Query query;
  query.where.children.push_back(Condition::match("playlist", Op::Eq, pointerValue("Playlist", playlistId)));
  // At most 1000 songs take part, both as questions and as sources of wrong answers.
  query.limit = 1000;
  std::vector<Value> music = g.tx.findObjects("Music", query);
  const std::vector<std::string> titles = distinctValues(music, "title");
  const std::vector<std::string> artists = distinctValues(music, "artist");
  std::shuffle(music.begin(), music.end(), random);

  Value questions = Value::array();
  Value badAnswers = Value::array();
  std::bernoulli_distribution askArtist(0.5);
  std::set<std::string> titlesUsed;
  for (const Value& song : music) {
    if (static_cast<int>(questions.size()) == kQuestionsPerRound) break;
    // Two songs with one title would make one question's answer another's.
    if (!titlesUsed.insert(song.value("title", "")).second) continue;
    const bool artistFirst = askArtist(random);
    std::vector<std::string> wrong;
    std::string type;
    // Tries the kind the coin chose, then the other. With two artists and ten titles, an artist
    // question finds one candidate and falls back to a title question, which finds nine.
    for (const bool artist : {artistFirst, !artistFirst}) {
      wrong = wrongAnswers(artist ? artists : titles, song.value(artist ? "artist" : "title", ""), random);
      if (!wrong.empty()) {
        type = artist ? "artist" : "title";
        break;
      }
    }
    if (wrong.empty()) continue;
    const Value question = insertNew(g, "Question",
                                     Value{{"type", type},
                                           {"music", pointerValue("Music", song["objectId"])},
                                           {"playlist", pointerValue("Playlist", playlistId)}});
    questions.push_back(pointerValue("Question", question["objectId"]));
    // Entry i of badAnswers belongs to entry i of questions, so both grow together.
    badAnswers.push_back(wrong);
  }
  // A shortage shows only here, after Question rows for the usable songs were inserted through g.
  if (static_cast<int>(questions.size()) < kQuestionsPerRound) return std::nullopt;

  // The number follows the rounds in `state`: with two there, this one is 3.
  return insertNew(g, "Round",
                   Value{{"match", pointerValue("Match", state.match["objectId"])},
                         {"number", static_cast<int>(state.rounds.size()) + 1},
                         {"playlist", pointerValue("Playlist", playlistId)},
                         {"category", pointerValue("Playlist", playlistId)},
                         {"questions", questions},
                         {"badAnswers", badAnswers},
                         {"answers1", Value::array()},
                         {"answers2", Value::array()},
                         {"chooser", chooser},
                         {"state", "created"}});
}

}  // namespace backend::game
