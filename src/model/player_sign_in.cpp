/*
 * Runs the sign-in and account requests and keeps the backend client and the session file in step
 * with them. login installs the returned token itself, while create_account goes through loggedIn
 * to getInfo, which has the client check the session before the file is written. The steps that
 * send a request need a backend; the session helpers do nothing without one. Answers that arrive
 * after this object is gone are dropped through alive_.
 */
#include "model/player_sign_in.hpp"

#include "core/log.hpp"
#include "model/player.hpp"
#include "model/player_store.hpp"
#include "model/record_fields.hpp"
#include "model/take_field.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {
constexpr const char* kTag = "PLAYER";
}  // namespace

PlayerSignIn::PlayerSignIn(Player& player, engine::Loop& loop, ServerAPI* backend, const PlayerStore& store, Log& log)
    : player_(player), loop_(loop), backend_(backend), store_(store), log_(log) {}

PlayerSignIn::~PlayerSignIn() {
  // The handler set by watchUnauthorized captures this, so it must be cleared before the object
  // goes. The client itself must still exist at this point.
  if (backend_) backend_->onMegaFail = nullptr;
}

void PlayerSignIn::watchUnauthorized() {
  if (backend_) backend_->onMegaFail = [this] { player_.fatalError(); };
}

void PlayerSignIn::openSession(const std::optional<std::string>& savedUserId) {
  if (!backend_) return;
  backend_->init();
  // Without a saved id the client's userId is left as init() leaves it.
  if (savedUserId) backend_->userId = savedUserId;
}

void PlayerSignIn::forgetSession() {
  if (!backend_) return;
  backend_->setToken("");
  backend_->userId.reset();
}

void PlayerSignIn::login(Deferred resolver, const Value& credentials) {
  log_.write(kTag, "Login " + records::text(credentials, "username"));
  std::weak_ptr<bool> alive = alive_;
  backend_->request("connect", credentials, [this, alive, resolver](bool isError, const Value& answer) {
    if (alive.expired()) return;
    if (isError) {
      // A refused login leaves the player as it was, unlike a failed check in getInfo, which
      // resets it.
      resolver.fail(answer);
      return;
    }
    const std::string sessionToken = records::text(answer, "sessionToken");
    backend_->setToken(sessionToken);
    // The result is not looked at: if the file cannot be written, the login still succeeds with
    // the token the client holds.
    store_.setCookie(sessionToken, records::text(answer, "objectId"));
    resolver.success();
  });
}

void PlayerSignIn::create_account(Deferred resolver, const Value& fields) {
  log_.write(kTag, "Create account " + records::text(fields, "username"));
  Value payload = fields;
  // An email with empty text is left out of the request instead of being sent. Only the copy is
  // changed, not the caller's fields.
  if (payload.is_object() && payload.contains("email") && records::text(payload, "email").empty())
    payload.erase("email");
  std::weak_ptr<bool> alive = alive_;
  backend_->request("account/create", payload, [this, alive, resolver](bool isError, const Value& answer) {
    if (alive.expired()) return;
    if (isError)
      resolver.fail(answer);
    else
      loggedIn(answer, resolver);
  });
}

void PlayerSignIn::loggedIn(const Value& answer, Deferred resolver) {
  log_.write(kTag, "Has successfully logged in", 2);
  getInfo(answer, resolver);
}

void PlayerSignIn::getInfo(const Value& answer, Deferred resolver) {
  const std::string sessionToken = records::text(answer, "sessionToken");
  const std::string id = records::text(answer, "objectId");
  std::weak_ptr<bool> alive = alive_;
  Promise(loop_, backend_->checkToken(sessionToken, id))
      .and_then(
          [this, alive, resolver, sessionToken, id](Deferred, const Values&) {
            if (alive.expired()) return;
            log_.write(kTag, "Got info from server");
            store_.setCookie(sessionToken, id);
            resolver.success();
          },
          [this, alive, resolver](Deferred, const Values& error) {
            if (alive.expired()) return;
            // The resolver hears the error before the player is reset; an empty error list is
            // passed on as a null Value.
            resolver.fail(error.empty() ? Value() : error[0]);
            player_.reset();
          });
}

Executor PlayerSignIn::updateProfile(Value fields) {
  // mutable, because the stage trims its own copy of the fields. The comparison with the profile
  // happens when the stage runs, not when it is made.
  return [this, alive = std::weak_ptr<bool>(alive_), fields](Deferred deferred, const Values&) mutable {
    if (!fields.is_object()) fields = Value::object();
    User& profile = *player_.profile;
    if (fields.contains("username") && records::text(fields, "username") == profile.username) fields.erase("username");
    if (fields.contains("displayName") && records::text(fields, "displayName") == profile.displayName)
      fields.erase("displayName");
    // The trimmed fields are captured too, so the answer copies into the profile just what was
    // sent.
    backend_->request("user/update", fields, [this, alive, deferred, fields](bool isError, const Value& answer) {
      if (alive.expired()) return;
      if (isError) {
        deferred.fail(answer);
        return;
      }
      User& profile = *player_.profile;
      // A new username also becomes the display name, so the displayName line has to follow: with
      // "ana" and "Ana B" both sent, the profile ends with username "ana" and display name "Ana
      // B".
      if (fields.contains("username")) profile.username = profile.displayName = records::text(fields, "username");
      if (fields.contains("displayName")) profile.displayName = records::text(fields, "displayName");
      takeField(fields, "country", player_.country);
      takeField(fields, "gender", profile.gender);
      takeField(fields, "picture", profile.picture);
      deferred.success();
    });
  };
}

}  // namespace vantrel
