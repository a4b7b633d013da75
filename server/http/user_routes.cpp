/*
 * Reads, queries and updates user records over HTTP. Each handler parses its input, opens a store
 * transaction, finds the caller from the session token and answers with JSON, or with an error
 * reply at the first step that fails. An update does its checks of the body first and hashes a new
 * password outside any transaction. It then repeats the ownership check in a write transaction,
 * where the uniqueness checks, the changes and a single commit happen together.
 */
#include "auth/access_rules.hpp"
#include "auth/object_reader.hpp"
#include "auth/sessions.hpp"
#include "auth/user_fields.hpp"
#include "http/query_answer.hpp"
#include "http/routes.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

HttpReply getUser(Call& call) {
  // Parsed before the store is opened, so a malformed include costs no transaction; a missing one
  // counts as empty.
  auto include = parseInclude(call.param("include").value_or(""));
  if (!include) return errorReply(include.error());
  auto tx = call.services.store.begin(TxMode::Read);
  auto caller = resolveCaller(call.http.sessionToken, *tx);
  if (!caller) return errorReply(caller.error());
  auto user = ObjectReader(*tx, idOf(caller.value())).get("_User", call.pathParams[0], include.value());
  if (!user) return errorReply(user.error());
  return jsonReply(std::move(user.value()));
}

HttpReply queryUsers(Call& call) {
  auto request = parseQueryParams(call.http.params);
  if (!request) return errorReply(request.error());
  auto tx = call.services.store.begin(TxMode::Read);
  auto caller = resolveCaller(call.http.sessionToken, *tx);
  if (!caller) return errorReply(caller.error());
  auto answer = answerQuery(*tx, idOf(caller.value()), "_User", std::move(request.value()));
  if (!answer) return errorReply(answer.error());
  return jsonReply(std::move(answer.value()));
}

// Changes of the caller's own record; game fields (coins, lives, level...) are refused.
HttpReply updateUser(Call& call) {
  const std::string& id = call.pathParams[0];
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  Value fields = std::move(body.value());
  // Dropped without an error: a client that sends back a whole record still gets its other changes
  // made.
  fields.erase("ACL");
  std::optional<SocialLink> link;
  // The link is kept apart and authData leaves the fields, so the merge below cannot copy the
  // client's raw value into the record.
  if (fields.contains("authData")) {
    auto checked = checkAuthData(fields["authData"], call.services.social);
    if (!checked) return errorReply(checked.error());
    link = checked.value();
    fields.erase("authData");
  }
  if (auto refused = checkClientFields(rulesFor("_User"), fields, true)) return errorReply(*refused);
  // Unlike email, which may be removed by a delete marker, these two can only be replaced.
  for (const char* key : {"username", "password"})
    if (fields.contains(key) && isDeleteOp(fields[key]))
      return errorReply({ParseCode::INCORRECT_TYPE, std::string(key) + " cannot be deleted"});
  if (fields.contains("username"))
    if (auto refused = checkUsername(fields)) return errorReply(*refused);
  // The normalised address replaces the one sent, so the lookup of its owner and the stored record
  // use the same form. A delete marker passes untouched and is handled by the merge.
  if (fields.contains("email") && !isDeleteOp(fields["email"])) {
    auto email = normaliseEmail(fields["email"].get<std::string>());
    if (!email) return errorReply(email.error());
    fields["email"] = email.value();
  }

  // Stays empty when no password was sent; the write step then leaves the stored hash and the
  // other sessions alone.
  std::optional<std::string> hash;
  if (fields.contains("password")) {
    if (auto refused = checkPassword(fields)) return errorReply(*refused);
    {
      // Only the owner of the account makes the server hash a password.
      auto tx = call.services.store.begin(TxMode::Read);
      // This transaction ends with the inner block, so none is held open by this handler during
      // the costly hashing.
      auto caller = requireCaller(call.http.sessionToken, *tx);
      if (!caller) return errorReply(caller.error());
      if (caller.value()["objectId"] != id)
        return errorReply({ParseCode::OPERATION_FORBIDDEN, "cannot modify another user"});
    }
    hash = call.services.hasher.hash(fields["password"].get_ref<const std::string&>());
    if (!hash) return errorReply({ParseCode::INTERNAL_SERVER_ERROR, "password hashing failed"});
    // Without this the merge would write the plain password into the user record.
    fields.erase("password");
  }

  auto tx = call.services.store.begin(TxMode::Write);
  // Looked up again, because the session or the record may have changed since the body was
  // checked, and without a new password no ownership check has run yet.
  auto caller = requireCaller(call.http.sessionToken, *tx);
  if (!caller) return errorReply(caller.error());
  Value user = std::move(caller.value());
  if (user["objectId"] != id) return errorReply({ParseCode::OPERATION_FORBIDDEN, "cannot modify another user"});
  // An unchanged name skips the lookup, which would find the caller's own record and report it as
  // taken. A record without a username compares as null, so a name sent for it counts as new.
  if (fields.contains("username") && fields["username"] != user.value("username", Value())) {
    if (tx->userIdByUsername(fields["username"].get<std::string>()))
      return errorReply({ParseCode::USERNAME_TAKEN, "Account already exists for this username."});
    // The display name follows the username unless the client sends its own: {"username":"mia"}
    // also sets displayName to "mia".
    if (!fields.contains("displayName")) fields["displayName"] = fields["username"];
  }
  if (fields.contains("email") && fields["email"].is_string()) {
    // Finding the caller as owner is fine, so sending one's present address again succeeds.
    const auto owner = tx->userIdByEmail(fields["email"].get<std::string>());
    if (owner && *owner != id)
      return errorReply({ParseCode::EMAIL_TAKEN, "Account already exists for this email address."});
  }
  if (link) {
    const auto owner = tx->linkedUser(link->provider, link->providerId);
    if (owner && *owner != id)
      return errorReply({ParseCode::ACCOUNT_ALREADY_LINKED, "this social-network account is linked to another user"});
    // The link is recorded twice, in the working copy of the record and in the store's lookup by
    // provider; both become part of the same commit.
    applySocialLink(user, *link);
    tx->linkUser(link->provider, link->providerId, id);
  }
  // Keys that were not sent keep their values in the working copy, which later replaces the stored
  // record as a whole.
  for (auto& item : fields.items()) {
    if (isDeleteOp(item.value()))
      user.erase(item.key());
    else
      user[item.key()] = item.value();
  }
  if (hash) {
    tx->setPasswordHash(id, *hash);
    // Whoever knew the old password is signed out everywhere but here.
    tx->removeOtherSessions(id, tokenDigest(*call.http.sessionToken));
  }
  // Set after the merge, so the server's time wins over anything copied from the fields.
  user["updatedAt"] = formatIsoTime(call.services.clock.nowMs());
  tx->replaceObject("_User", user);
  tx->commit();
  return jsonReply(Value{{"updatedAt", user["updatedAt"]}});
}

}  // namespace

// Both PUT addresses share one handler, which reads the id from the first path parameter, so a
// rule changed there holds for both.
void addUserRoutes(Router& router) {
  router.add("GET", "/users", queryUsers);
  router.add("GET", "/users/:id", getUser);
  router.add("PUT", "/users/:id", updateUser);
  router.add("PUT", "/classes/_User/:id", updateUser);
}

}  // namespace backend
