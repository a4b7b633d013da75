/*
 * Keeps a small social network in memory: accounts, friendships, tokens, permissions, app
 * requests, posts and staged pictures. The constructor seeds accounts and friendships; logIn and
 * extend then hand out tokens through issue, and holder turns a token back into the user id that
 * the record methods take. Those methods check no token themselves, so a caller resolves it first.
 * The public methods take mutex_ on entry or through holder, while issue and valid expect it to be
 * held already.
 */
#include "social/social_graph.hpp"

#include <algorithm>

#include "util/random_ids.hpp"

namespace backend::social {

namespace {

constexpr int kNeverPlayed = 60;  // enough friends to invite for two full app-request dialogs and more

}  // namespace

Value GraphError::body() const {
  return {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}};
}

const std::vector<GraphAccount>& SocialGraph::builtInAccounts() {
  static const std::vector<GraphAccount> accounts = [] {
    std::vector<GraphAccount> list = {{"100001", "ada", "ada-social", "Ada Lovelace"},
                                      {"100002", "ben", "ben-social", "Ben Okafor"},
                                      {"100003", "cleo", "cleo-social", "Cleo Martin"},
                                      {"100004", "dan", "dan-social", "Dan Kowalski"}};
    // Ids run from "200001" to "200060". The empty password is what keeps these accounts out of
    // logIn, which skips them.
    for (int i = 1; i <= kNeverPlayed; ++i)
      list.push_back({std::to_string(200000 + i), "", "", "Friend " + std::to_string(i)});
    return list;
  }();
  return accounts;
}

SocialGraph::SocialGraph(const Clock& clock, const std::vector<SocialAccount>& preIssued)
    : clock_(clock), accounts_(builtInAccounts()) {
  initCrypto();
  for (const SocialAccount& configured : preIssued) {
    // Entries for other providers, or without an id or a token, are passed over silently.
    if (configured.provider != "facebook" || configured.id.empty() || configured.accessToken.empty()) continue;
    const bool known =
        std::any_of(accounts_.begin(), accounts_.end(), [&](const GraphAccount& a) { return a.id == configured.id; });
    if (!known) accounts_.push_back({configured.id, "", "", "Test " + configured.id});
    // The lifetime counts from construction, so a configured token holds for a fresh 60 days after
    // each start. Two tokens for one id give two entries here but a single account.
    tokens_[tokenDigest(configured.accessToken)] = {configured.id, "", nowSeconds() + kTokenLifetimeSeconds};
    players_.insert(configured.id);
  }
  // Every account that can log in (or holds a configured token) is a friend of all the others.
  std::vector<std::string> members;
  // Needs players_ as filled by the loop above: configured accounts have no password and count as
  // members only through it.
  for (const GraphAccount& a : accounts_)
    if (!a.password.empty() || players_.count(a.id)) members.push_back(a.id);
  // Links go both ways, but two accounts outside members are never linked. With nothing configured
  // there are 64 accounts: each of the 4 members gets 63 friends, and "200001" gets just those 4.
  for (const std::string& member : members) {
    for (const GraphAccount& other : accounts_)
      if (other.id != member) {
        friends_[member].insert(other.id);
        friends_[other.id].insert(member);
      }
  }
}

// The caller holds mutex_, which is not recursive, so this must not lock it again. The plain token
// leaves only in the returned grant. Permissions belong to the account rather than the token: they
// add up over log-ins and outlive a revoked token.
std::optional<Grant> SocialGraph::issue(const std::string& userId, const std::string& appId,
                                        const std::vector<std::string>& scope) {
  Grant grant;
  grant.accessToken = "EAAV" + newSessionToken().substr(2);
  grant.userId = userId;
  grant.expiresIn = kTokenLifetimeSeconds;
  grant.expiresAt = nowSeconds() + kTokenLifetimeSeconds;
  tokens_[tokenDigest(grant.accessToken)] = {userId, appId, grant.expiresAt};
  // From here on the account shows up among its friends' playing friends instead of the invitable
  // ones.
  players_.insert(userId);
  for (const std::string& permission : scope)
    if (!permission.empty()) permissions_[userId].insert(permission);
  return grant;
}

std::optional<Grant> SocialGraph::logIn(const std::string& username, const std::string& password,
                                        const std::string& appId, const std::vector<std::string>& scope) {
  std::lock_guard lock(mutex_);
  for (const GraphAccount& a : accounts_) {
    if (a.password.empty() || a.username != username) continue;
    // The first account with this username decides; a wrong password ends the search with the same
    // empty answer as an unknown name.
    if (!secretsEqual(a.password, password)) return std::nullopt;
    return issue(a.id, appId, scope);
  }
  return std::nullopt;
}

std::optional<Grant> SocialGraph::extend(const std::string& accessToken, const std::vector<std::string>& scope) {
  std::lock_guard lock(mutex_);
  const Token* token = valid(accessToken);
  if (!token) return std::nullopt;
  // A copy, because the pointer from valid leads into tokens_ and would dangle after the erase.
  // The old token stops working at once, and the new one gets a full lifetime.
  const Token kept = *token;
  tokens_.erase(tokenDigest(accessToken));
  return issue(kept.userId, kept.appId, scope);
}

void SocialGraph::revoke(const std::string& accessToken) {
  std::lock_guard lock(mutex_);
  tokens_.erase(tokenDigest(accessToken));
}

// Call with mutex_ held, and use the pointer only while the lock lasts and the entry stays. The
// second of expiry no longer counts: a token issued at second 1000 expires at 5185000, so it holds
// at 5184999 and is refused at 5185000.
const SocialGraph::Token* SocialGraph::valid(const std::string& accessToken) const {
  if (accessToken.empty()) return nullptr;
  const auto it = tokens_.find(tokenDigest(accessToken));
  if (it == tokens_.end() || it->second.expiresAt <= nowSeconds()) return nullptr;
  return &it->second;
}

std::optional<std::string> SocialGraph::holder(const std::string& accessToken) const {
  std::lock_guard lock(mutex_);
  const Token* token = valid(accessToken);
  if (!token) return std::nullopt;
  return token->userId;
}

// Takes no lock here because holder locks mutex_ itself; locking around that call would deadlock.
bool SocialGraph::verify(const std::string& userId, const std::string& accessToken) const {
  const auto who = holder(accessToken);
  return who && !userId.empty() && secretsEqual(*who, userId);
}

Value SocialGraph::friendRecord(const GraphAccount& account, bool playing) const {
  // The picture's address is the API's, which knows the host it is reached at.
  return {{"id", playing ? account.id : invitationId(account.id)},
          {"name", account.name},
          {"picture", {{"data", {{"url", ""}}}}}};
}

// The first name is the text before the first space, "Ada" for "Ada Lovelace", or the whole name
// when it has none. An unknown id gives an empty object.
Value SocialGraph::profile(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  for (const GraphAccount& a : accounts_)
    if (a.id == userId) return {{"id", a.id}, {"name", a.name}, {"first_name", a.name.substr(0, a.name.find(' '))}};
  return Value::object();
}

// Splits the friends by players_: until "100002" logs in, others find it under playing = false as
// "inv-100002", afterwards under playing = true as "100002". Walking accounts_ keeps the order the
// same between calls.
Value SocialGraph::friends(const std::string& userId, bool playing) const {
  std::lock_guard lock(mutex_);
  Value list = Value::array();
  const auto mine = friends_.find(userId);
  if (mine == friends_.end()) return list;
  for (const GraphAccount& a : accounts_)
    if (mine->second.count(a.id) && (players_.count(a.id) > 0) == playing) list.push_back(friendRecord(a, playing));
  return list;
}

Value SocialGraph::permissions(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  Value list = Value::array();
  if (const auto it = permissions_.find(userId); it != permissions_.end())
    for (const std::string& p : it->second) list.push_back({{"permission", p}, {"status", "granted"}});
  return list;
}

bool SocialGraph::granted(const std::string& userId, const std::string& permission) const {
  std::lock_guard lock(mutex_);
  const auto it = permissions_.find(userId);
  return it != permissions_.end() && it->second.count(permission) > 0;
}

std::optional<GraphError> SocialGraph::sendAppRequests(const std::string& from, const std::vector<std::string>& to,
                                                       const Value& fields, Value& answer) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> recipients;
  const auto mine = friends_.find(from);
  for (const std::string& id : to) {
    // The prefix counts only at the very start: "inv-200001" becomes "200001", and a plain id
    // passes unchanged.
    const std::string account = id.rfind("inv-", 0) == 0 ? id.substr(4) : id;
    // All recipients are checked before anything is stored, so one bad id refuses the whole call
    // and leaves answer untouched.
    if (mine == friends_.end() || !mine->second.count(account))
      return GraphError{400, 100, "(#100) " + id + " is not a friend who can receive requests"};
    recipients.push_back(account);
  }
  if (recipients.empty()) return GraphError{400, 100, "(#100) no recipient"};
  // nextId_ also numbers posts and staged pictures, so request ids can skip values. If the first
  // number goes to a request for "200001", the request is "900000001" and its stored entry
  // "900000001_200001".
  const std::string requestId = std::to_string(900000000 + nextId_++);
  for (const std::string& account : recipients) {
    appRequests_.push_back({{"id", requestId + "_" + account},
                            {"from", from},
                            {"to", account},
                            {"message", fields.value("message", "")},
                            {"data", fields.value("data", "")}});
  }
  // Returns the ids as the caller wrote them, invitation prefix included, whereas the stored
  // requests hold account ids.
  answer = {{"request", requestId}, {"to", to}};
  return std::nullopt;
}

Value SocialGraph::appRequestsTo(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  Value list = Value::array();
  for (const Value& request : appRequests_)
    if (request["to"] == userId) list.push_back(request);
  return list;
}

// Feed posts and stories share one list per user, told apart by edge. The id joins user and
// counter, such as "100001_1".
Value SocialGraph::post(const std::string& userId, const std::string& edge, const Value& fields) {
  std::lock_guard lock(mutex_);
  const std::string id = userId + "_" + std::to_string(nextId_++);
  posts_[userId].push_back({{"id", id}, {"edge", edge}, {"fields", fields}});
  return {{"id", id}};
}

Value SocialGraph::posts(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  const auto it = posts_.find(userId);
  return it == posts_.end() ? Value::array() : Value(it->second);
}

Value SocialGraph::stage(const std::string& userId, std::size_t bytes, const std::string& type) {
  std::lock_guard lock(mutex_);
  const std::string id = std::to_string(700000000 + nextId_++);
  const std::string uri = "fbstaging://graph.vantrel.local/staging_resources/" + id;
  staged_[userId].push_back({{"id", id}, {"uri", uri}, {"bytes", bytes}, {"type", type}});
  return {{"uri", uri}};
}

Value SocialGraph::staged(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  const auto it = staged_.find(userId);
  return it == staged_.end() ? Value::array() : Value(it->second);
}

bool SocialGraph::knows(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const std::string account = id.rfind("inv-", 0) == 0 ? id.substr(4) : id;
  for (const GraphAccount& a : accounts_)
    if (a.id == account) return true;
  return false;
}

}  // namespace backend::social
