/*
 * Turns the results of rounds and matches into stored changes on users and on their per-category
 * UserStat rows. A decided round touches only the category rows, while a finished or forfeited
 * match goes through applyMatchOutcome, which loads both users, changes them in memory and saves
 * them. Every settle call adds to the stored totals, so it has to run once per event.
 */
#include "game/match_results.hpp"

#include "game/game_rules.hpp"

namespace backend::game {

// Changes the record in memory only; the caller saves it. The level is worked out anew from the
// total, and coins are paid per level gained: going from 2 to 4 pays twice kLevelUpCoins. A
// negative xp counts as 0.
void grantXp(Value& user, std::int64_t xp) {
  const int before = intField(user, "level", 1);
  const std::int64_t total = user.value("xp", std::int64_t{0}) + std::max<std::int64_t>(0, xp);
  const int after = levelForXp(total);
  user["xp"] = total;
  user["level"] = after;
  if (after > before) user["coins"] = intField(user, "coins") + kLevelUpCoins * (after - before);
}

void addCategoryResult(GameCall& g, const std::string& userId, const std::string& playlistId, int win, int loose,
                       int forfait) {
  // A vacant second seat has an empty id, as when a match that nobody joined expires, and gets no
  // row.
  if (userId.empty() || playlistId.empty()) return;
  Query query;
  query.where.children.push_back(Condition::match("user", Op::Eq, userPointer(userId)));
  query.where.children.push_back(Condition::match("playlist", Op::Eq, pointerValue("Playlist", playlistId)));
  query.limit = 1;
  std::vector<Value> rows = g.tx.findObjects("UserStat", query);
  if (rows.empty()) {
    insertNew(g, "UserStat",
              Value{{"user", userPointer(userId)},
                    {"playlist", pointerValue("Playlist", playlistId)},
                    {"win", win},
                    {"loose", loose},
                    {"forfait", forfait}});
    return;
  }
  Value& row = rows.front();
  row["win"] = intField(row, "win") + win;
  row["loose"] = intField(row, "loose") + loose;
  row["forfait"] = intField(row, "forfait") + forfait;
  save(g, "UserStat", row);
}

namespace {

int roundPoints(const Value& round, int side) {
  int sum = 0;
  for (const Value& a : round.value(side == 1 ? "answers1" : "answers2", Value::array())) sum += intField(a, "score");
  return sum;
}

// outcome[side]: 1 win, 0.5 draw, 0 loss.
void applyMatchOutcome(GameCall& g, const MatchState& state, double outcome1, bool forfeit, int forfeitSide) {
  auto u1 = loadUser(g, playerId(state.match, 1));
  auto u2 = loadUser(g, playerId(state.match, 2));
  if (!u1) return;
  if (!u2) {
    // Alone in the match: only the forfeit counts.
    if (forfeit && forfeitSide == 1) {
      (*u1)["cancel"] = intField(*u1, "cancel") + 1;
      save(g, "_User", *u1);
    }
    return;
  }
  // Both ratings are read before the loop overwrites them; otherwise side 2 would be rated against
  // side 1's new value.
  const int elo1 = intField(*u1, "elo", kStartElo), elo2 = intField(*u2, "elo", kStartElo);
  const double outcomes[3] = {0, outcome1, 1 - outcome1};
  Value* users[3] = {nullptr, &*u1, &*u2};
  for (int side = 1; side <= 2; ++side) {
    Value& user = *users[side];
    const double outcome = outcomes[side];
    if (forfeit && side == forfeitSide)
      user["cancel"] = intField(user, "cancel") + 1;
    else if (outcome == 1)
      user["win"] = intField(user, "win") + 1;
    else if (outcome == 0)
      user["loose"] = intField(user, "loose") + 1;
    user["elo"] =
        intField(user, "elo", kStartElo) + eloChange(side == 1 ? elo1 : elo2, side == 1 ? elo2 : elo1, outcome);
    // After a forfeit neither side gets experience or coins, not even the winner; only the
    // counters and ratings move.
    if (!forfeit) {
      grantXp(user, outcome == 1 ? kWinXp : kFinishXp);
      // Reads the coins again after grantXp, so a level-up bonus paid there is kept.
      if (outcome == 1) user["coins"] = intField(user, "coins") + kWinCoins;
    }
    save(g, "_User", user);
  }
}

}  // namespace

void settleRound(GameCall& g, const MatchState& state, const Value& round) {
  const int p1 = roundPoints(round, 1), p2 = roundPoints(round, 2);
  // A tied round changes neither player's row.
  if (p1 == p2) return;
  const std::string playlistId = pointerId(round.value("playlist", Value()));
  addCategoryResult(g, playerId(state.match, 1), playlistId, p1 > p2 ? 1 : 0, p1 < p2 ? 1 : 0, 0);
  addCategoryResult(g, playerId(state.match, 2), playlistId, p2 > p1 ? 1 : 0, p2 < p1 ? 1 : 0, 0);
}

void settleFinished(GameCall& g, const MatchState& state) {
  const std::vector<int> totals = matchTotals(state.rounds);
  const double outcome1 = totals[1] > totals[2] ? 1.0 : totals[1] < totals[2] ? 0.0 : 0.5;
  applyMatchOutcome(g, state, outcome1, false, 0);
}

void settleForfeit(GameCall& g, const MatchState& state, int side) {
  // The outcome is given from side 1's view: 0 if side 1 forfeits, 1 if side 2 does. Only the
  // forfeiting side gets a category entry, under the last round's playlist, and none if no round
  // was started.
  applyMatchOutcome(g, state, side == 1 ? 0.0 : 1.0, true, side);
  if (!state.rounds.empty())
    addCategoryResult(g, playerId(state.match, side), pointerId(state.rounds.back().value("playlist", Value())), 0, 0,
                      1);
}

}  // namespace backend::game
