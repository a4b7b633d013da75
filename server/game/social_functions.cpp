// The leaderboards and the life gifts between friends.
#include <algorithm>
#include <set>

#include "game/game_functions.hpp"
#include "game/game_records.hpp"
#include "game/game_rules.hpp"
#include "game/lives.hpp"
#include "util/iso_time.hpp"

namespace backend::game {

namespace {

constexpr int kBoardSize = 50;
constexpr std::size_t kMaxNamesPerCall = 200;
constexpr std::int64_t kGiftIntervalMs = 86400 * 1000LL;

// Reads a list sent by the client. Anything but an array gives an empty list, and entries that are
// not strings or are empty are skipped without counting towards kMaxNamesPerCall.
std::vector<std::string> texts(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Value& v : list) {
    if (out.size() >= kMaxNamesPerCall) break;
    if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
  }
  return out;
}

// Follows UserFriend rows in one direction only: from rows whose `mine` points to the user it
// takes the ids in `theirs`, up to 1000.
std::vector<std::string> friendIds(GameCall& g, const std::string& userId, const char* mine, const char* theirs) {
  Query query;
  query.where.children.push_back(Condition::match(mine, Op::Eq, userPointer(userId)));
  query.limit = 1000;
  std::vector<std::string> ids;
  for (const Value& row : g.tx.findObjects("UserFriend", query)) ids.push_back(pointerId(row.value(theirs, Value())));
  return ids;
}

// A friendship may be stored as a row in either direction, so both orders are tried and one row is
// enough.
bool areFriends(GameCall& g, const std::string& a, const std::string& b) {
  for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    Condition both;
    both.children.push_back(Condition::match("user1", Op::Eq, userPointer(x)));
    both.children.push_back(Condition::match("user2", Op::Eq, userPointer(y)));
    if (g.tx.countObjects("UserFriend", both) > 0) return true;
  }
  return false;
}

// Sends one life to each named user who is a friend, at most once a day to each.
int sendLives(GameCall& g, const std::string& userId, const std::vector<std::string>& facebookIds,
              const std::vector<std::string>& userIds) {
  // A set, so a friend named twice, or by both lists, gets one gift.
  std::set<std::string> targets;
  // A social-network friend who plays is named by the network's id.
  for (const auto& fb : facebookIds)
    if (auto id = g.tx.linkedUser("facebook", fb)) targets.insert(*id);
  for (const auto& id : userIds)
    if (g.tx.getObject("_User", id) && areFriends(g, userId, id)) targets.insert(id);
  // Done after both lists are read, as either may name the caller, who must not send a life to
  // himself.
  targets.erase(userId);
  int sent = 0;
  for (const auto& target : targets) {
    // The day is a sliding window, not a calendar day: a gift sent at 10:00 blocks another to the
    // same user until 10:00 the next day. The status is not looked at, so an accepted gift blocks
    // as well as a pending one.
    Condition recent;
    recent.children.push_back(Condition::match("userFrom", Op::Eq, userPointer(userId)));
    recent.children.push_back(Condition::match("userTo", Op::Eq, userPointer(target)));
    recent.children.push_back(Condition::match("createdAt", Op::Gt, dateValue(g.nowMs - kGiftIntervalMs)));
    if (g.tx.countObjects("Gift", recent) > 0) continue;
    insertNew(g, "Gift",
              Value{{"type", "life"},
                    {"status", "pending"},
                    {"userFrom", userPointer(userId)},
                    {"userTo", userPointer(target)}});
    ++sent;
  }
  return sent;
}

// Accepts the caller's pending gifts among `giftIds`: a life each, never above the maximum.
int acceptLives(GameCall& g, Value& user, const std::vector<std::string>& giftIds) {
  const std::string userId = user["objectId"];
  Lives lives = currentLives(user, g.nowMs);
  int accepted = 0;
  for (Value& gift : g.tx.getObjects("Gift", giftIds)) {
    // Gifts to someone else or no longer pending are passed over without an error, so sending the
    // same ids in a later call gives no second life.
    if (pointerId(gift.value("userTo", Value())) != userId || gift.value("status", "") != "pending") continue;
    gift["status"] = "accepted";
    save(g, "Gift", gift);
    addLife(lives, g.nowMs);
    ++accepted;
  }
  // The lives are added up in `lives` and stored once; when nothing was accepted the user record
  // is not written.
  if (accepted > 0) {
    storeLives(user, lives);
    save(g, "_User", user);
  }
  return accepted;
}

// The lives are worked out from `user`, so a caller that accepts gifts must do so before it asks
// for this answer.
Value giftAnswer(GameCall& g, const Value& user, int sent, int accepted) {
  return Value{{"sent", sent}, {"accepted", accepted}, {"lives", livesRecord(currentLives(user, g.nowMs), g.nowMs)}};
}

}  // namespace

// Answers with two boards, the top kBoardSize players and the caller's friends, plus the caller's
// rank in each. The global rank is counted apart from the board, so it is known even for a caller
// who is not on it.
Result<Value> leaderboard(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value me = *call.user;
  // The defaults fill in this copy for the answer only; nothing is saved here.
  addPlayerDefaults(me, g.nowMs);
  const std::string userId = me["objectId"];
  const int elo = intField(me, "elo", kStartElo);

  Query board;
  board.where.children.push_back(Condition::match("elo", Op::Gte, -1000000000));
  board.order = {{"elo", true}, {"createdAt", false}};
  board.limit = kBoardSize;
  Value general = Value::array();
  int rank = 0;
  for (const Value& user : g.tx.findObjects("_User", board)) {
    Value entry = publicUser(user, userId);
    entry["rank"] = ++rank;
    general.push_back(std::move(entry));
  }
  // Counts only strictly higher scores, so equal players share this rank: with three players above
  // them, two at 1500 both get 4, while the board numbers its entries one by one.
  Condition above;
  above.children.push_back(Condition::match("elo", Op::Gt, elo));
  const std::int64_t rankGlobal = g.tx.countObjects("_User", above) + 1;

  // Starting with the caller puts him on his own friends' board, and the set merges friends found
  // both through the network and through UserFriend rows.
  std::set<std::string> ids{userId};
  for (const auto& fb : texts(call.params.value("facebookFriends", Value())))
    if (auto id = g.tx.linkedUser("facebook", fb)) ids.insert(*id);
  for (const auto& id : friendIds(g, userId, "user1", "user2")) ids.insert(id);
  std::vector<Value> friends = loadUsers(g, std::vector<std::string>(ids.begin(), ids.end()));
  // The caller's loaded row gives way to `me`, which has its defaults filled in.
  for (Value& f : friends)
    if (f.value("objectId", "") == userId) f = me;
  // A missing elo counts as kStartElo, and equal scores keep the order loadUsers gave.
  std::stable_sort(friends.begin(), friends.end(), [](const Value& a, const Value& b) {
    return intField(a, "elo", kStartElo) > intField(b, "elo", kStartElo);
  });
  Value friendsBoard = Value::array();
  int rankFriends = 0;
  for (const Value& f : friends) {
    Value entry = publicUser(f, userId);
    // The size before the push gives the place: the first entry gets 1. rankFriends stays 0 if the
    // caller's row was not loaded.
    entry["rank"] = static_cast<int>(friendsBoard.size()) + 1;
    if (f.value("objectId", "") == userId) rankFriends = entry["rank"];
    friendsBoard.push_back(std::move(entry));
  }
  return Value{{"rankGlobal", rankGlobal},
               {"rankFriends", rankFriends},
               {"leaderboard", general},
               {"leaderboardFriends", friendsBoard}};
}

// Accepts first, then sends, and reports both in one answer. The empty last list means that
// friends are named here by network id only.
Result<Value> manageGifts(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const int accepted = acceptLives(g, user, texts(call.params.value("gifts", Value())));
  const int sent = sendLives(g, user["objectId"], texts(call.params.value("facebookIds", Value())), {});
  return giftAnswer(g, user, sent, accepted);
}

// Unlike manageGifts this also takes plain user ids, and it accepts nothing.
Result<Value> sendGifts(CallContext& call) {
  GameCall g = GameCall::from(call);
  Value user = callerRecord(g, call);
  const int sent = sendLives(g, user["objectId"], texts(call.params.value("facebookIds", Value())),
                             texts(call.params.value("users", Value())));
  return giftAnswer(g, user, sent, 0);
}

}  // namespace backend::game
