/*
 * Handles sign-up, log-in, the caller's own record, log-out and requests for a password reset.
 * Handlers that take fields check their form before they open a store transaction, and password
 * hashing stays outside transactions because it is slow. signUp() hands a body with authData to
 * socialSignIn(), which signs in the linked user or creates one. Sign-up and log-in end by opening
 * a session, whose token goes back in the reply. Changes made in a write transaction count once
 * commit() has run, so an early return leaves the store as it was.
 */
#include "auth/access_rules.hpp"
#include "auth/sessions.hpp"
#include "auth/user_fields.hpp"
#include "http/routes.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

// 24 h * 3600 s * 1000 ms = 86,400,000 ms. The reset mail names the 24 hours in its text, so
// change both together.
constexpr std::int64_t kResetValidityMs = 24LL * 3600 * 1000;

HttpReply signedInReply(const Value& user, const std::string& token, int status) {
  Value answer = visibleObject(rulesFor("_User"), user, user["objectId"].get<std::string>());
  answer["sessionToken"] = token;
  return jsonReply(std::move(answer), status);
}

HttpReply createdReply(const Call& call, const Value& user, const std::string& token) {
  HttpReply reply = signedInReply(user, token, 201);
  reply.headers.emplace_back("Location",
                             call.services.settings.mountPath + "/users/" + user["objectId"].get<std::string>());
  return reply;
}

// The id and times set here overwrite any in fields, and both times come from one clock reading,
// so they are equal in a new record.
Value newUserRecord(Value fields, const Clock& clock) {
  const std::string now = formatIsoTime(clock.nowMs());
  fields["objectId"] = newObjectId();
  fields["createdAt"] = now;
  fields["updatedAt"] = now;
  return fields;
}

// Shared by sign-up and social sign-in: the e-mail is stored in its normal form.
std::optional<ApiError> normaliseEmailField(Value& fields) {
  if (!fields.contains("email")) return std::nullopt;
  auto email = normaliseEmail(fields["email"].get<std::string>());
  if (!email) return email.error();
  fields["email"] = email.value();
  return std::nullopt;
}

// Logs in with social auth data, creating the user on first use.
HttpReply socialSignIn(Call& call, Value fields) {
  auto link = checkAuthData(fields["authData"], call.services.social);
  if (!link) return errorReply(link.error());
  // Taken out once checked, so the raw authData is neither judged by the field rules nor stored;
  // applySocialLink() later works from the checked link.
  fields.erase("authData");
  if (fields.contains("password"))
    return errorReply({ParseCode::OPERATION_FORBIDDEN, "a password cannot be set with authData"});
  if (auto refused = checkClientFields(rulesFor("_User"), fields, false)) return errorReply(*refused);
  if (fields.contains("username"))
    if (auto refused = checkUsername(fields)) return errorReply(*refused);
  if (auto refused = normaliseEmailField(fields)) return errorReply(*refused);

  // The lookup and the insert share one write transaction, so two first sign-ins of the same
  // account cannot both create a user.
  auto tx = call.services.store.begin(TxMode::Write);
  // A known account just gets a new session: fields sent along are checked above but not saved.
  if (const auto existing = tx->linkedUser(link.value().provider, link.value().providerId)) {
    auto user = tx->getObject("_User", *existing);
    if (!user) return errorReply({ParseCode::OBJECT_NOT_FOUND, "linked user not found"});
    const std::string token = openSession(*tx, *existing, call.services.clock);
    tx->commit();
    return signedInReply(*user, token, 200);
  }
  if (!fields.contains("username")) fields["username"] = "fb_" + newObjectId();
  if (tx->userIdByUsername(fields["username"].get<std::string>()))
    return errorReply({ParseCode::USERNAME_TAKEN, "Account already exists for this username."});
  if (fields.contains("email") && tx->userIdByEmail(fields["email"].get<std::string>()))
    return errorReply({ParseCode::EMAIL_TAKEN, "Account already exists for this email address."});
  Value user = newUserRecord(std::move(fields), call.services.clock);
  applySocialLink(user, link.value());
  const std::string id = user["objectId"];
  tx->insertObject("_User", user);
  tx->linkUser(link.value().provider, link.value().providerId, id);
  const std::string token = openSession(*tx, id, call.services.clock);
  tx->commit();
  return createdReply(call, user, token);
}

HttpReply signUp(Call& call) {
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  Value fields = std::move(body.value());
  // A client's ACL is dropped before the field check, so it neither causes a refusal nor gets
  // stored, in the social path too.
  fields.erase("ACL");
  if (fields.contains("authData")) return socialSignIn(call, std::move(fields));
  if (auto refused = checkClientFields(rulesFor("_User"), fields, false)) return errorReply(*refused);
  if (auto refused = checkUsername(fields)) return errorReply(*refused);
  if (auto refused = checkPassword(fields)) return errorReply(*refused);
  if (auto refused = normaliseEmailField(fields)) return errorReply(*refused);

  // Hashing takes long: it runs before the write lock is taken.
  const auto hash =
      call.services.hasher.hash(fields["password"].get_ref<const std::string&>(), call.http.clientGone.get());
  if (!hash) return errorReply({ParseCode::INTERNAL_SERVER_ERROR, "password hashing failed"});
  // Must follow the hashing, which reads the text by reference, and precede newUserRecord(), or
  // the plain password would be stored with the user.
  fields.erase("password");
  if (!fields.contains("displayName")) fields["displayName"] = fields["username"];

  auto tx = call.services.store.begin(TxMode::Write);
  // Tested here, under the write lock, and not before the hashing: in that time another sign-up
  // could take the name or address.
  if (tx->userIdByUsername(fields["username"].get<std::string>()))
    return errorReply({ParseCode::USERNAME_TAKEN, "Account already exists for this username."});
  if (fields.contains("email") && tx->userIdByEmail(fields["email"].get<std::string>()))
    return errorReply({ParseCode::EMAIL_TAKEN, "Account already exists for this email address."});
  const Value user = newUserRecord(std::move(fields), call.services.clock);
  const std::string id = user["objectId"];
  tx->insertObject("_User", user);
  tx->setPasswordHash(id, *hash);
  const std::string token = openSession(*tx, id, call.services.clock);
  tx->commit();
  HttpReply reply = jsonReply(Value{{"objectId", id}, {"createdAt", user["createdAt"]}, {"sessionToken", token}}, 201);
  reply.headers.emplace_back("Location", call.services.settings.mountPath + "/users/" + id);
  return reply;
}

HttpReply logIn(Call& call) {
  std::optional<std::string> username = call.param("username"), password = call.param("password");
  if (call.http.method == "POST") {
    auto body = call.jsonObjectBody();
    if (!body) return errorReply(body.error());
    if (body.value().contains("username") && !body.value()["username"].is_string())
      return errorReply({ParseCode::INCORRECT_TYPE, "username must be a text"});
    if (body.value().contains("password") && !body.value()["password"].is_string())
      return errorReply({ParseCode::INCORRECT_TYPE, "password must be a text"});
    // In a POST, values from the body replace those from the query text; a GET has the query text
    // alone.
    if (body.value().contains("username")) username = body.value()["username"].get<std::string>();
    if (body.value().contains("password")) password = body.value()["password"].get<std::string>();
  }
  if (!username || username->empty()) return errorReply({ParseCode::USERNAME_MISSING, "username is required"});
  if (!password || password->empty()) return errorReply({ParseCode::PASSWORD_MISSING, "password is required"});

  std::optional<std::string> userId, hash;
  std::optional<Value> user;
  {
    // The block ends the read transaction before the slow verify. socialSignIn() sets no password
    // hash, so a user it created is refused below unless a hash was set in some other way.
    auto tx = call.services.store.begin(TxMode::Read);
    userId = tx->userIdByUsername(*username);
    if (userId) hash = tx->passwordHash(*userId);
    if (hash) user = tx->getObject("_User", *userId);
  }
  // One answer for an unknown name, a missing hash and a wrong password, so the reply does not
  // tell which it was.
  const ApiError invalid{ParseCode::OBJECT_NOT_FOUND, "Invalid username/password."};
  // A log-in whose client has gone is not hashed: under a storm its place goes to the next.
  if (!hash || !user || !call.services.hasher.verify(*hash, *password, call.http.clientGone.get()))
    return errorReply(invalid);

  // Only the session is written; the store may commit it together with other log-ins.
  const std::string token = openSession(call.services.store, *userId, call.services.clock);
  return signedInReply(*user, token, 200);
}

HttpReply me(Call& call) {
  auto tx = call.services.store.begin(TxMode::Read);
  auto user = requireCaller(call.http.sessionToken, *tx);
  if (!user) return errorReply(user.error());
  // Reading the token without a test relies on requireCaller() refusing a missing one. The reply
  // gives the same token back; no new session is opened.
  return signedInReply(user.value(), *call.http.sessionToken, 200);
}

HttpReply logOut(Call& call) {
  const auto& token = call.http.sessionToken;
  if (!token || token->empty()) return errorReply({ParseCode::INVALID_SESSION_TOKEN, "a session token is required"});
  auto tx = call.services.store.begin(TxMode::Write);
  if (!tx->removeSession(tokenDigest(*token)))
    return errorReply({ParseCode::INVALID_SESSION_TOKEN, "invalid session token"});
  tx->commit();
  return jsonReply(Value::object());
}

HttpReply requestPasswordReset(Call& call) {
  // The body is {"email": ...}; a bare JSON text is taken as the address too.
  Value body = call.http.body.empty() ? Value::object() : parseClientJson(call.http.body);
  if (body.is_discarded()) return errorReply({ParseCode::INVALID_JSON, "invalid JSON"});
  const Value email = body.is_string() ? body : body.is_object() ? body.value("email", Value()) : Value();
  if (!email.is_string() || email.get_ref<const std::string&>().empty())
    return errorReply({ParseCode::EMAIL_MISSING, "you must provide an email"});
  // The limit counts the normal form, so spellings that normalise alike share one count. The
  // client is asked first: once it is refused, || skips the address, whose count is not used up.
  auto address = normaliseEmail(email.get<std::string>());
  if (!address) return errorReply(address.error());
  const std::int64_t now = call.services.clock.nowMs();
  // Each mail is a valid code and a file: neither a client nor an address may ask without end.
  if (!call.services.resetsPerClient.allow(call.http.remoteAddress, now) ||
      !call.services.resetsPerAddress.allow(address.value(), now))
    return errorReply({ParseCode::REQUEST_LIMIT_EXCEEDED, "too many password reset requests; try again later"});

  auto tx = call.services.store.begin(TxMode::Write);
  const auto userId = tx->userIdByEmail(address.value());
  const auto user = userId ? tx->getObject("_User", *userId) : std::nullopt;
  if (!user) return errorReply({ParseCode::EMAIL_NOT_FOUND, "no user found with email " + address.value()});
  // The store gets just the digest, the mail the code itself; substr(2) drops the first two
  // characters of the token.
  const std::string code = newSessionToken().substr(2);
  tx->addPasswordReset(tokenDigest(code), *userId, formatIsoTime(now + kResetValidityMs));
  const Mail mail{address.value(), "Reset your Vantrel password",
                  "Hello " + user->value("username", std::string()) +
                      ",\n\nSomeone asked to reset the password of your Vantrel account.\n"
                      "Your reset code, valid for 24 hours: " +
                      code + "\n\nIf you did not ask for it, you can ignore this mail.\n"};
  // Sent before the commit: if the mail cannot be written, the return drops the reset code too.
  if (!call.services.outbox.send(mail, now))
    return errorReply({ParseCode::INTERNAL_SERVER_ERROR, "the reset mail could not be written"});
  tx->commit();
  return jsonReply(Value::object());
}

}  // namespace

// The router takes the first match, so /users/me must be added before any pattern like /users/:id;
// addAllRoutes() calls this function first.
void addSignInRoutes(Router& router) {
  router.add("POST", "/users", signUp);
  router.add("GET", "/login", logIn);
  router.add("POST", "/login", logIn);
  router.add("GET", "/users/me", me);
  router.add("POST", "/logout", logOut);
  router.add("POST", "/requestPasswordReset", requestPasswordReset);
}

}  // namespace backend
