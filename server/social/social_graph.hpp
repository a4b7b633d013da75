#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "util/clock.hpp"
#include "util/settings.hpp"
#include "util/value.hpp"

namespace backend::social {

// A failure as the graph answers it: {"error": {message, type, code}} with this status.
struct GraphError {
  int status = 400;
  int code = 100;
  std::string message;
  Value body() const;
};

// A person of the stand-in network. Only accounts with a password can log in; the
// others are friends who have never played, the ones a player can invite.
struct GraphAccount {
  std::string id;
  std::string username;
  std::string password;
  std::string name;
};

// What a log-in grants: the access token (a secret: kept only as its digest here),
// whom it names and until when it holds.
struct Grant {
  std::string accessToken;
  std::string userId;
  std::int64_t expiresAt = 0;  // seconds since the epoch
  std::int64_t expiresIn = 0;  // seconds from now
};

// The social network the game's desktop build signs in with: a few test accounts
// and their friends, the access tokens it issues, the permissions each account
// granted the app, app requests between users and posted stories. Kept in memory:
// a restart logs everybody out. Safe to use from several threads.
class SocialGraph {
 public:
  static constexpr std::int64_t kTokenLifetimeSeconds = 60LL * 24 * 3600;

  // The built-in accounts, and one more per configured pre-issued token (so that
  // configured test accounts keep signing in); every account named there plays.
  SocialGraph(const Clock& clock, const std::vector<SocialAccount>& preIssued);

  // The log-in dialog's check: grants the asked permissions to the app.
  std::optional<Grant> logIn(const std::string& username, const std::string& password, const std::string& appId,
                             const std::vector<std::string>& scope);
  // More permissions under a token that still holds.
  std::optional<Grant> extend(const std::string& accessToken, const std::vector<std::string>& scope);
  void revoke(const std::string& accessToken);
  // The account a token names while it holds.
  std::optional<std::string> holder(const std::string& accessToken) const;
  // Whether the token holds and names this account: what sign-in on the backend checks.
  bool verify(const std::string& userId, const std::string& accessToken) const;

  // The records of the graph API (see graph_api.hpp for the paths).
  Value profile(const std::string& userId) const;
  // Friends who use the app (playing), or who do not (their ids are invitation ids).
  Value friends(const std::string& userId, bool playing) const;
  Value permissions(const std::string& userId) const;
  bool granted(const std::string& userId, const std::string& permission) const;
  // One request to each recipient (account or invitation ids); unknown ones are refused.
  std::optional<GraphError> sendAppRequests(const std::string& from, const std::vector<std::string>& to,
                                            const Value& fields, Value& answer);
  Value appRequestsTo(const std::string& userId) const;
  // A feed post or an open-graph action; {id} of the new post.
  Value post(const std::string& userId, const std::string& edge, const Value& fields);
  Value posts(const std::string& userId) const;
  // A story picture kept for a later post: {uri}. Only its size and type are kept.
  Value stage(const std::string& userId, std::size_t bytes, const std::string& type);
  Value staged(const std::string& userId) const;
  // An account id, or the invitation id of one.
  bool knows(const std::string& id) const;

  static std::string invitationId(const std::string& accountId) { return "inv-" + accountId; }
  static const std::vector<GraphAccount>& builtInAccounts();

 private:
  struct Token {
    std::string userId;
    std::string appId;
    std::int64_t expiresAt = 0;
  };
  std::optional<Grant> issue(const std::string& userId, const std::string& appId,
                             const std::vector<std::string>& scope);
  const Token* valid(const std::string& accessToken) const;  // under the lock
  Value friendRecord(const GraphAccount& account, bool playing) const;
  std::int64_t nowSeconds() const { return clock_.nowMs() / 1000; }

  const Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<GraphAccount> accounts_;
  std::map<std::string, std::set<std::string>> friends_;      // account id -> friend ids
  std::map<std::string, Token> tokens_;                       // digest -> token
  std::set<std::string> players_;                             // accounts that logged in to the app
  std::map<std::string, std::set<std::string>> permissions_;  // account id -> granted
  std::vector<Value> appRequests_;
  std::map<std::string, std::vector<Value>> posts_;
  std::map<std::string, std::vector<Value>> staged_;
  std::int64_t nextId_ = 1;
};

}  // namespace backend::social
