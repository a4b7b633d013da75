// Creating, playing and leaving matches.
#include <random>

#include "game/game_functions.hpp"
#include "game/game_records.hpp"
#include "game/game_rules.hpp"
#include "game/lives.hpp"
#include "game/match_results.hpp"
#include "game/match_view.hpp"
#include "game/round_builder.hpp"

namespace backend::game {

namespace {

// A missing parameter and one that is not text both read as "".
std::string textParam(const Value& params, const char* key) {
  const auto it = params.find(key);
  return it != params.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

Value matchAnswer(GameCall& g, const MatchState& state, const std::string& callerId) {
  MatchView view(g, callerId);
  view.prepare({state});
  return view.match(state);
}

// A match of the caller's, with the caller's side.
struct PlayedMatch {
  MatchState state;
  // 1 or 2 for `player1` or `player2`; `playedMatch` refuses 0, so the handlers never see it.
  int side = 0;
};

// The handlers keep a reference to the state inside this result, so they must hold on to the
// result for as long as they use the state.
Result<PlayedMatch> playedMatch(GameCall& g, const std::string& matchId, const std::string& userId) {
  auto state = loadMatch(g, matchId);
  if (!state) return gameError(GameCode::OBJECT_NOT_FOUND, "unknown match");
  const int side = sideOf(state->match, userId);
  if (side == 0) return gameError(GameCode::NOT_YOUR_GAME, "not your match");
  return PlayedMatch{std::move(*state), side};
}

// Nothing returned means that the life is spent and the user saved. Regained lives are counted
// first, so a stored 0 may still allow a match. Handlers call it after their other checks.
std::optional<ApiError> spendLife(GameCall& g, Value& user) {
  Lives lives = currentLives(user, g.nowMs);
  if (!takeLife(lives, g.nowMs)) return gameError(GameCode::NO_MORE_LIVES, "no more lives");
  storeLives(user, lives);
  save(g, "_User", user);
  return std::nullopt;
}

// An empty `player2` makes an open match without that field, which `joinAnonymousMatch` can find;
// a friend match is closed from the start.
Value newMatch(GameCall& g, const std::string& player1, const std::string& player2) {
  Value fields{{"player1", userPointer(player1)},
               {"status", "choose_playlist"},
               {"rounds", Value::array()},
               {"open", player2.empty()}};
  if (!player2.empty()) fields["player2"] = userPointer(player2);
  return insertNew(g, "Match", std::move(fields));
}

// The players after a round, as the quiz screen reads them (the local side's level).
Value playersAnswer(GameCall& g, const Value& match, const std::string& callerId) {
  // The users are loaded afresh, so the answer shows what the call has just saved for them. A side
  // without a user record comes out as null.
  Value out = Value::object();
  for (int side = 1; side <= 2; ++side) {
    auto user = loadUser(g, playerId(match, side));
    out[side == 1 ? "player1" : "player2"] = user ? publicUser(*user, callerId) : Value(nullptr);
  }
  return out;
}

// Only the letters a to z change, whatever the locale.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A category is offered in the countries it lists, or everywhere with "all". The client
// offers the player's country's categories and the worldwide ones; the profile screen
// stores a country in lower case. A player whose country the server does not know may
// take any online category.
bool offeredTo(const Value& playlist, const Value& user) {
  // A player stored as "fr" matches a playlist listing "FR", since both are raised to upper case.
  // The word "all" must be written exactly so. A playlist without a country list is refused to a
  // player whose country is known.
  const auto country = user.find("country");
  if (country == user.end() || !country->is_string() || country->get<std::string>().empty()) return true;
  const std::string wanted = upper(country->get<std::string>());
  const Value& countries = playlist.value("countries", Value::array());
  if (!countries.is_array()) return false;
  for (const Value& c : countries)
    if (c.is_string() && (c == "all" || upper(c.get<std::string>()) == wanted)) return true;
  return false;
}

// Each call gets its own generator, so concurrent requests share no random state.
std::mt19937 newRandom() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  return std::mt19937(seed);
}

}  // namespace

// Joins the oldest open match still alive, or opens a new one when there is none. Matches found
// due are expired along the way and passed over.
Result<Value> joinAnonymousMatch(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const std::string userId = user["objectId"];

  Query open;
  open.where.children.push_back(Condition::match("open", Op::Eq, true));
  open.order = {{"createdAt", false}};
  open.limit = 100;
  std::optional<MatchState> joined;
  for (Value& m : g.tx.findObjects("Match", open)) {
    MatchState state{std::move(m), {}};
    state.rounds = loadRounds(g, state.match);
    if (expireIfDue(g, state)) continue;
    if (playerId(state.match, 1) == userId)
      return gameError(GameCode::PENDING_RANDOM_MATCH, "a random match is already waiting for an opponent");
    // The search goes on after the first match that can be joined, because a later one may be the
    // caller's own, and that refuses the call.
    if (!joined) joined = std::move(state);
  }
  // Joining and creating both cost one life, taken only once the caller is known to have no open
  // match waiting among those read.
  if (auto refused = spendLife(g, user)) return *refused;
  if (joined) {
    joined->match["player2"] = userPointer(userId);
    // Closed in the same save that adds the second player, so that a later search does not offer
    // the match again.
    joined->match["open"] = false;
    save(g, "Match", joined->match);
    return matchAnswer(g, *joined, userId);
  }
  MatchState created{newMatch(g, userId, {}), {}};
  return matchAnswer(g, created, userId);
}

Result<Value> createFriendMatch(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const std::string userId = user["objectId"];
  const Value& wanted = call.params.value("friend", Value::object());
  std::string friendId;
  if (wanted.is_object()) {
    // A facebookId takes precedence: when it is not linked to a user, the call ends as unknown
    // user and the `user` field is not tried.
    if (const std::string fb = textParam(wanted, "facebookId"); !fb.empty())
      friendId = g.tx.linkedUser("facebook", fb).value_or("");
    else
      friendId = textParam(wanted, "user");
  }
  if (friendId == userId && !friendId.empty())
    return gameError(GameCode::CANT_DEFY_YOURSELF, "you cannot challenge yourself");
  // Checked before the life is spent, and the friend's record itself is not changed.
  if (friendId.empty() || !g.tx.getObject("_User", friendId))
    return gameError(GameCode::USER_DOESNT_EXIST, "unknown user");
  if (auto refused = spendLife(g, user)) return *refused;
  MatchState created{newMatch(g, userId, friendId), {}};
  return matchAnswer(g, created, userId);
}

// Checks the turn, then the category, then the coins, and only then builds the round, so a refused
// choice has written no round.
Result<Value> choosePlaylist(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const std::string userId = user["objectId"];
  auto played = playedMatch(g, textParam(call.params, "matchId"), userId);
  if (!played) return played.error();
  MatchState& state = played.value().state;
  const int side = played.value().side;
  // An expired match answers as one; the expiry itself is written by the next reader.
  if (expiryDue(state, g.nowMs) || isOver(state.match) || !mayChoose(state, side))
    return gameError(GameCode::NOT_YOUR_TURN, "not your turn to choose");

  const auto playlist = g.tx.getObject("Playlist", textParam(call.params, "playlistId"));
  if (!playlist || !playlist->value("online", false)) return gameError(GameCode::OBJECT_NOT_FOUND, "unknown category");
  if (!offeredTo(*playlist, user))
    return gameError(GameCode::OBJECT_NOT_FOUND, "this category is not offered in your country");
  // Default categories are free whatever price they carry; a missing or negative price counts as
  // 0.
  const int price = playlist->value("default", false) ? 0 : std::max(0, intField(*playlist, "price"));
  if (price > 0) {
    if (intField(user, "coins") < price) return gameError(GameCode::NOT_ENOUGH_COINS, "not enough coins");
    // Paid before `createRound`, which may still fail. The error then drops the transaction's
    // writes, so the player keeps the coins.
    user["coins"] = intField(user, "coins") - price;
    save(g, "_User", user);
  }
  std::mt19937 random = newRandom();
  auto round = createRound(g, state, *playlist, side, random);
  if (!round) return gameError(GameCode::OBJECT_NOT_FOUND, "the category has too few songs");
  // The match record holds pointers and `state.rounds` the full rounds. Both need the new round:
  // the first is what gets stored, the second is what the view is prepared from.
  state.match["rounds"].push_back(pointerValue("Round", (*round)["objectId"]));
  state.match["status"] = "in_progress";
  save(g, "Match", state.match);
  state.rounds.push_back(*round);
  MatchView view(g, userId);
  view.prepare({state});
  return view.round(*round);
}

// Works in a fixed order: find the round and its match, refuse what cannot be played, score the
// answers, save round and player, then settle. The early exits come before the first write of the
// result, so a refusal leaves the round unanswered.
Result<Value> endRound(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const std::string userId = user["objectId"];
  auto round = g.tx.getObject("Round", textParam(call.params, "roundId"));
  if (!round) return gameError(GameCode::OBJECT_NOT_FOUND, "unknown round");
  // The match is found through the round's own pointer, so the client sends no match id that could
  // disagree with it.
  auto played = playedMatch(g, pointerId(round->value("match", Value())), userId);
  if (!played) return played.error();
  MatchState& state = played.value().state;
  const int side = played.value().side;
  // A result sent again (a lost answer, a restart) changes nothing and answers the same.
  if (hasAnswered(*round, side)) return playersAnswer(g, state.match, userId);
  // Only the latest round takes answers, which the later write to `state.rounds.back()` relies on.
  if (expiryDue(state, g.nowMs) || isOver(state.match) || state.rounds.empty() ||
      state.rounds.back().value("objectId", "") != round->value("objectId", ""))
    return gameError(GameCode::NOT_YOUR_TURN, "this round cannot be played now");

  const Value& answers = call.params.value("answers", Value());
  const Value& questionIds = round->value("questions", Value::array());
  if (!answers.is_array() || answers.size() != kQuestionsPerRound || questionIds.size() != kQuestionsPerRound)
    return gameError(GameCode::ANSWERS_COUNT, "a round has five answers");

  int jokersUsed = 0;
  const Value& jokers = call.params.value("jokers", Value::object());
  for (const char* kind : {"bomb", "cheat", "timer"}) {
    // A kind left out counts as 0, and so do all three when `jokers` is not an object.
    if (!jokers.is_object() || !jokers.contains(kind)) continue;
    const auto n = smallCount(jokers[kind], kMaxJokersPerRound);
    if (!n) return gameError(GameCode::ANSWERS_COUNT, "bad joker count");
    jokersUsed += *n;
  }
  // One bomb and two timers make 3 jokers and cost 60 coins.
  const int cost = jokersUsed * kJokerPrice;
  if (intField(user, "coins") < cost) return gameError(GameCode::NOT_ENOUGH_COINS, "not enough coins");

  Value recorded = Value::array();
  int points = 0;
  for (std::size_t q = 0; q < kQuestionsPerRound; ++q) {
    const Value& a = answers[q];
    const auto question = g.tx.getObject("Question", pointerId(questionIds[q]));
    const auto music = question ? g.tx.getObject("Music", pointerId(question->value("music", Value()))) : std::nullopt;
    // Without the song there is no right answer to compare with, so the whole round is refused
    // rather than scored in part.
    if (!music) return gameError(GameCode::OBJECT_NOT_FOUND, "a question of the round is missing");
    // Questions of type "artist" ask for the artist, those of any other type for the title.
    const std::string good = music->value(question->value("type", "") == "artist" ? "artist" : "title", "");
    const std::string text = a.is_object() ? textParam(a, "answer") : std::string{};
    const double seconds = answerSeconds(a.is_object() ? a.value("time", Value()) : Value());
    // The text must match exactly, capitals and spaces included. The test for empty text keeps a
    // blank answer wrong even when the song has no such field.
    const bool isGood = !text.empty() && text == good;
    const int score = answerPoints(seconds, isGood);
    points += score;
    // The time is stored as `answerSeconds` limited it, so it agrees with the score beside it.
    recorded.push_back(Value{{"score", score}, {"time", seconds}, {"isGood", isGood}, {"answer", text}});
  }
  (*round)[side == 1 ? "answers1" : "answers2"] = recorded;
  // Computed after this side's answers are in, so it turns true for whichever player answers
  // second.
  const bool roundDone = hasAnswered(*round, 1) && hasAnswered(*round, 2);
  (*round)["state"] = roundDone ? "finished" : "in_progress";
  save(g, "Round", *round);
  // The copy in `state` was loaded before these answers, and the settling functions are handed
  // `state`.
  state.rounds.back() = *round;

  user["coins"] = intField(user, "coins") - cost;
  // Whole tens only: 347 points bring 34 experience, and a perfect round of 500 brings 50.
  grantXp(user, points / 10);
  // Saved before settling: stored any later, this copy would overwrite whatever settling had saved
  // for the same player.
  save(g, "_User", user);

  if (roundDone) {
    settleRound(g, state, *round);
    // The sixth finished round ends the match; before that, the next category is to be chosen.
    if (static_cast<int>(state.rounds.size()) >= kRoundsPerMatch)
      state.match["status"] = "finished";
    else
      state.match["status"] = "choose_playlist";
  }
  // Saved even when the other side has yet to answer, because the new revision is what marks the
  // round's change.
  save(g, "Match", state.match);
  if (state.match["status"] == "finished") settleFinished(g, state);
  return playersAnswer(g, state.match, userId);
}

Result<Value> cancelMatch(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const std::string userId = user["objectId"];
  auto played = playedMatch(g, textParam(call.params, "matchId"), userId);
  if (!played) return played.error();
  MatchState& state = played.value().state;
  const int side = played.value().side;
  const std::string cancelled = "cancelled_" + std::to_string(side);
  // Tested ahead of the check for a finished match, so a cancel sent twice gets the match back
  // instead of an error, and the forfeit is not settled again.
  if (state.match.value("status", "") == cancelled) return matchAnswer(g, state, userId);
  if (expiryDue(state, g.nowMs) || isOver(state.match)) return gameError(GameCode::NOT_YOUR_TURN, "the match is over");
  state.match["status"] = cancelled;
  // A match cancelled while waiting for an opponent must drop out of the search in
  // `joinAnonymousMatch`.
  state.match["open"] = false;
  save(g, "Match", state.match);
  // The side passed on is the one that gave up.
  settleForfeit(g, state, side);
  return matchAnswer(g, state, userId);
}

}  // namespace backend::game
