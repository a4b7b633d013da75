/*
 * Holds one match between two players: who sits on which side, the rounds, the running scores and
 * whose turn it is. A match is filled from a backend record or from a local save, and refresh
 * applies a newer backend record to it. During play finishQuestion books answers into the current
 * round, and prepareChooseCategory opens the next one. Sides and rounds are numbered from 1, while
 * the arrays behind them start at 0, hence the many "- 1" subscripts.
 */
#include "model/game.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/text_source.hpp"
#include "core/times.hpp"
#include "engine/core/wall_clock.hpp"
#include "model/record_fields.hpp"

namespace vantrel {

namespace {

constexpr const char* kOfflineTestPlayer = "player_id";
constexpr double kSecondsPerHour = 3600;

std::shared_ptr<User> placeholderOpponent(const ModelContext* context) {
  return std::make_shared<User>(
      Value{{"username", textFor(context && context->app ? context->app->texts : nullptr, "unknown_user")},
            {"avatar", ""},
            {"picture", "placeholder"},
            {"facebook", false},
            {"objectId", "unknown_id"}},
      context);
}

// Always gives two scores: missing entries count as 0 and entries after the second are ignored.
std::array<long long, 2> readScores(const Value& scores) {
  std::array<long long, 2> out{0, 0};
  if (!scores.is_array()) return out;
  for (std::size_t i = 0; i < 2 && i < scores.size(); ++i) out[i] = records::integer(scores[i], "score");
  return out;
}

bool validSide(int side) { return side == 1 || side == 2; }

}  // namespace

// Falls back to 6 rounds when the setting is missing, not an integer, or not above zero, so
// callers can use the result minus one as an index.
int configRounds(const Value& config) {
  const Value& v = field(field(config, "matches"), "nbRounds");
  return v.is_number_integer() && v.get<int>() > 0 ? v.get<int>() : 6;
}

std::shared_ptr<Game> Game::fromServer(const Value& record, std::shared_ptr<User> me, const ModelContext* context) {
  auto game = std::make_shared<Game>(context);
  // A record in which the local player is not found gives a null pointer, so callers have to check
  // the result.
  if (!game->loadFromServer(record, std::move(me))) return nullptr;
  return game;
}

std::shared_ptr<Game> Game::fromSave(const Value& saved, std::shared_ptr<User> me, const ModelContext* context) {
  auto game = std::make_shared<Game>(context);
  game->load(saved, std::move(me));
  return game;
}

bool Game::loadFromServer(const Value& record, std::shared_ptr<User> me) {
  // Sides first: a record without the local player changes nothing.
  std::array<std::shared_ptr<User>, 2> sides;
  int local = 0;
  const std::string myId = me && me->objectId ? *me->objectId : std::string();
  for (int side = 1; side <= 2; ++side) {
    const Value& player = field(record, side == 1 ? "player1" : "player2");
    if (!player.is_object()) continue;
    const std::string id = records::text(player, "objectId");
    // An empty local id must not match, or a player record without an id would be taken for the
    // local player.
    if (me && ((!myId.empty() && id == myId) || id == kOfflineTestPlayer)) {
      sides[side - 1] = me;
      local = side;
    } else {
      sides[side - 1] = std::make_shared<User>(player, context_);
    }
  }
  // Nobody has joined yet. Side 1 is always filled by the backend, but a screen
  // must never meet an empty side.
  for (auto& side : sides) {
    if (!side) side = placeholderOpponent(context_);
  }
  // Up to here only local variables were written, so a refusal leaves an existing match as it was.
  if (local == 0) return false;

  updatedAt = records::text(record, "updatedAt");
  status = records::text(record, "status");
  objectId = records::text(record, "objectId");
  playlists = field(record, "playlists").is_array() ? field(record, "playlists") : Value::array();
  scores = readScores(field(record, "scores"));
  players = sides;
  playerIndex = local;
  // The sides are 1 and 2, so 3 minus one gives the other: 3 - 1 = 2 and 3 - 2 = 1.
  opponentIndex = 3 - local;

  const Value& recordRounds = field(record, "rounds");
  if (recordRounds.is_array() && !recordRounds.empty()) {
    const std::size_t n = recordRounds.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Rounds already present are updated in place, not replaced, so pointers given out by
      // getCurrentRound stay valid for them.
      if (i < rounds.size() && rounds[i]) {
        if (auto error = rounds[i]->loadFromServer(recordRounds[i])) {
          // Its questions cannot be played: keep the round, take the answers.
          rounds[i]->refresh(recordRounds[i]);
          app().log.write("GAME", "Match " + objectId + ": round " + std::to_string(i + 1) + " keeps its questions", 3);
        }
        // A reused round still has the sides it was given earlier, and this record may have set
        // them anew.
        rounds[i]->playerIndex = playerIndex;
        rounds[i]->opponentIndex = opponentIndex;
      } else {
        auto round = std::make_shared<Round>(recordRounds[i], playerIndex, opponentIndex, false, context_);
        if (i < rounds.size()) {
          rounds[i] = std::move(round);
        } else {
          rounds.push_back(std::move(round));
        }
      }
    }
    // The loop has already grown the list to n where needed, so this only cuts off local rounds
    // that the record does not have, such as a temporary one.
    rounds.resize(n);
    currentRound = static_cast<int>(n);
  } else {
    // A new match: a temporary round 1, made real by the category choice.
    rounds.clear();
    rounds.push_back(Round::temporary(playerIndex, opponentIndex, context_));
    currentRound = 1;
  }
  return true;
}

// Unlike loadFromServer, this accepts a save in which the local player is not found: both sides
// are then built from the saved entries. It has no failing path and returns true even for an empty
// save.
bool Game::load(const Value& saved, std::shared_ptr<User> me) {
  const std::string myId = me && me->objectId ? *me->objectId : std::string();
  const Value& savedPlayers = field(saved, "players");
  for (std::size_t i = 0; i < 2; ++i) {
    const Value entry = savedPlayers.is_array() && i < savedPlayers.size() ? savedPlayers[i] : Value();
    const std::string id = records::text(entry, "objectId");
    if (me && !myId.empty() && id == myId) {
      players[i] = me;
    } else {
      players[i] = User::fromSave(entry, context_);
    }
  }
  status = records::text(saved, "status");
  objectId = records::text(saved, "objectId");
  scores = readScores(field(saved, "scores"));
  playerIndex = static_cast<int>(records::integer(saved, "playerIndex", 1));
  // The side is used as an array index later, so a damaged value falls back to 1.
  if (!validSide(playerIndex)) playerIndex = 1;
  opponentIndex = 3 - playerIndex;
  currentRound = static_cast<int>(records::integer(saved, "currentRound", 1));
  updatedAt = records::text(saved, "updatedAt", kSavedDefaultTime);
  tempCats = records::texts(field(saved, "tempCats"));
  yourTurn = records::flag(saved, "yourTurn");
  shared = records::flag(saved, "shared");
  playlists = field(saved, "playlists").is_array() ? field(saved, "playlists") : Value::array();
  rounds.clear();
  const Value& savedRounds = field(saved, "rounds");
  if (savedRounds.is_array()) {
    for (const Value& r : savedRounds) {
      rounds.push_back(std::make_shared<Round>(r, playerIndex, opponentIndex, true, context_));
    }
  }
  // The number of rounds overrules the saved currentRound: three saved rounds give 3 even if the
  // save says 2. The saved number stays only when there are no rounds, and getCurrentRound then
  // returns null.
  if (!rounds.empty()) currentRound = static_cast<int>(rounds.size());
  return true;
}

bool Game::refresh(const Value& record) {
  // The player now on the local side is passed as the one to look for, so playerIndex must already
  // be 1 or 2. The shared pointer is passed by value and keeps that user alive while players is
  // overwritten.
  if (!loadFromServer(record, players[playerIndex - 1])) return false;
  // loadFromServer took the scores from the record; they are now replaced by sums over the rounds.
  refreshTotalScore();
  return true;
}

// An index from 1 to the number of rounds replaces that round; any other value appends one, so
// index 5 with two rounds creates round 3. Either way the last round becomes the current one.
void Game::addRound(int index, const Value& roundRecord) {
  auto round = std::make_shared<Round>(roundRecord, playerIndex, opponentIndex, false, context_);
  if (index >= 1 && static_cast<std::size_t>(index) <= rounds.size()) {
    rounds[index - 1] = std::move(round);
  } else {
    rounds.push_back(std::move(round));
  }
  currentRound = static_cast<int>(rounds.size());
}

Round* Game::getCurrentRound() const {
  // currentRound can be one ahead of the list after incrementCurrentRound, so the range is checked
  // before indexing.
  if (currentRound < 1 || static_cast<std::size_t>(currentRound) > rounds.size()) return nullptr;
  return rounds[currentRound - 1].get();
}

Question* Game::getCurrentQuestion() const {
  Round* round = getCurrentRound();
  return round ? round->getCurrentQuestion() : nullptr;
}

void Game::incrementCurrentRound() {
  if (currentRound < configRounds(app().config)) ++currentRound;
}

// Books the local player's answer and returns whether the round reports itself over. Without a
// current round it logs, changes no score and returns false.
bool Game::finishQuestion(double seconds, Status status, const std::string& answerText) {
  Round* round = getCurrentRound();
  if (!round) {
    app().log.write("GAME", "Match " + objectId + ": an answer without a round", 4);
    return false;
  }
  // The answer goes in before the round is asked to finish the question, and its points are added
  // to the running total even when the round goes on.
  const long long points = round->answerQuestion(playerIndex, seconds, status, answerText);
  const bool over = round->finishQuestion();
  scores[playerIndex - 1] += points;
  if (over) {
    round->totalScores[playerIndex - 1].answered = true;
    const int last = configRounds(app().config);
    if (currentRound >= last) {
      const AnswerRecord* mine = round->record(playerIndex, round->currentQuestion);
      const AnswerRecord* theirs = round->record(opponentIndex, round->currentQuestion);
      // The match ends here only if the opponent's record for this question is answered too;
      // otherwise the status stays until a later update. The prefix this-> is needed because the
      // parameter status hides the member.
      if (mine && mine->answered && theirs && theirs->answered) this->status = "finished";
      currentRound = last;
    }
  }
  return over;
}

// Looks at the last configured round alone and not at status, so a cancelled match can still count
// as complete if both sides finished that round.
bool Game::isComplete() const {
  const int last = configRounds(app().config);
  if (rounds.size() < static_cast<std::size_t>(last) || currentRound < last) return false;
  const Round* round = rounds[last - 1].get();
  return round && round->bothFinished();
}

// Opens a temporary next round for the category choice. It does nothing and returns false while
// either side still has to finish the current round, when the match is finished or cancelled, or
// when the last configured round is reached.
bool Game::prepareChooseCategory() {
  Round* round = getCurrentRound();
  if (!round || !round->bothFinished()) return false;
  if (isFinished() || currentRound >= configRounds(app().config)) return false;
  ++currentRound;
  auto fresh = Round::temporary(playerIndex, opponentIndex, context_);
  // The current round existed before the increment, so currentRound is now at most one past the
  // end, and the append puts the new round exactly at its number.
  if (static_cast<std::size_t>(currentRound) <= rounds.size()) {
    rounds[currentRound - 1] = std::move(fresh);
  } else {
    rounds.push_back(std::move(fresh));
  }
  status = "choose_playlist";
  return true;
}

bool Game::isMyTurn() const {
  if (isFinished()) return false;
  const Round* round = getCurrentRound();
  if (!round) return false;
  if (round->bothFinished()) {
    // After the last round nobody opens another one.
    if (currentRound >= configRounds(app().config)) return false;
    // The sides take turns to open a round: after round 1, 1 % 2 = 1 matches side 2, and after
    // round 2, 2 % 2 = 0 matches side 1.
    return currentRound % 2 == playerIndex - 1;
  }
  return !round->hasFinishedAnswering(playerIndex);
}

// Adds to the score already there, so the caller must set it to zero first. A lastRound beyond the
// list stops at its end, and 0 adds nothing.
void Game::addRoundScore(int side, int lastRound) {
  if (!validSide(side)) return;
  for (int i = 1; i <= lastRound && static_cast<std::size_t>(i) <= rounds.size(); ++i) {
    if (rounds[i - 1]) scores[side - 1] += rounds[i - 1]->getScore(side);
  }
}

// Rebuilds both totals from the rounds, leaving the last round out in some cases. If the local
// player has answered round 3, the match is not finished and it is not their turn, their own total
// covers three rounds and the opponent's only two. If they have not answered it, both totals cover
// two, unless the match is finished.
void Game::refreshTotalScore() {
  const int n = static_cast<int>(rounds.size());
  const bool answered = n > 0 && rounds[n - 1] && rounds[n - 1]->totalScores[playerIndex - 1].answered;
  const bool myTurn = isMyTurn();
  for (int side = 1; side <= 2; ++side) {
    scores[side - 1] = 0;
    int k = n - 1;
    if (answered && myTurn)
      k = n;
    else if (answered && side == playerIndex)
      k = n;
    else if (isFinished())
      k = n;
    addRoundScore(side, k);
  }
}

// Recalculates both totals on each call, so it overwrites what finishQuestion added to scores. A
// side other than 1 or 2 gives 0.
long long Game::getTotalScore(int side) {
  refreshTotalScore();
  return validSide(side) ? scores[side - 1] : 0;
}

bool Game::isCancelled() const {
  // Matches part of the status, so a longer text that contains either word counts as well.
  return status.find("cancelled") != std::string::npos || status.find("expired") != std::string::npos;
}

// Cancelled and expired matches count as finished, which also ends turns and stops new rounds.
bool Game::isFinished() const { return status == "finished" || isCancelled(); }

bool Game::hasKnownStatus() const {
  return isCancelled() || status == "in_progress" || status == "choose_playlist" || status == "finished";
}

long long Game::getExpirationTime() const {
  const Value& configured = field(app().config, "gameExpirationTime");
  const double expiry = configured.is_number() ? configured.get<double>() : 172800;
  // The default of 172800 seconds is 48 hours. At an age of 5400 seconds, 167400 are left, which
  // is 46.5 hours, and the result is 47. Rounding down also matters past the end: half an hour
  // late gives -1 + 1 = 0, where cutting off the fraction would give 1.
  const double left = expiry - static_cast<double>(serverTimeAge(updatedAt, app().wallClock.now()));
  // One more than the whole hours left.
  return static_cast<long long>(std::floor(left / kSecondsPerHour)) + 1;
}

// Writes the form that load reads. Scores are wrapped in objects because readScores looks for a
// "score" key in each entry. opponentIndex is written too, but load works it out from playerIndex.
Value Game::toValue() const {
  Value users = Value::array(), rs = Value::array();
  for (const auto& p : players) users.push_back(p ? p->toValue() : Value::object());
  for (const auto& r : rounds) rs.push_back(r ? r->toValue() : Value::object());
  return {{"objectId", objectId},
          {"status", status},
          {"updatedAt", updatedAt},
          {"players", users},
          {"playerIndex", playerIndex},
          {"opponentIndex", opponentIndex},
          {"scores", Value::array({{{"score", scores[0]}}, {{"score", scores[1]}}})},
          {"currentRound", currentRound},
          {"rounds", rs},
          {"playlists", playlists},
          {"tempCats", tempCats},
          {"yourTurn", yourTurn},
          {"shared", shared}};
}

}  // namespace vantrel
