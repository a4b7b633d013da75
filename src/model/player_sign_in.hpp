#pragma once

#include <optional>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace vantrel {

class Log;
class Player;
class PlayerStore;
class ServerAPI;

// The player's sign-in and account steps, and the backend session they leave: the
// session token in the backend client and in the session file. Each step settles its
// resolver once (success without a value, or the error).
class PlayerSignIn {
 public:
  // backend: the client every step talks to; the store writes the session file.
  PlayerSignIn(Player& player, engine::Loop& loop, ServerAPI* backend, const PlayerStore& store, Log& log);
  ~PlayerSignIn();
  PlayerSignIn(const PlayerSignIn&) = delete;
  PlayerSignIn& operator=(const PlayerSignIn&) = delete;

  void login(Deferred resolver, const Value& credentials);
  void create_account(Deferred resolver, const Value& fields);
  void loggedIn(const Value& answer, Deferred resolver);
  // Installs the session of a sign-in answer (or of the session file) and writes the file.
  void getInfo(const Value& answer, Deferred resolver);
  // A step that sends the changed profile fields and copies them into the profile.
  Executor updateProfile(Value fields);

  // The client's unauthorized answer ends in the player's fatalError.
  void watchUnauthorized();
  // Initialises the client with its keys; a saved user id becomes its userId.
  void openSession(const std::optional<std::string>& savedUserId);
  // The old session must not outlive the player it belonged to.
  void forgetSession();

 private:
  Player& player_;
  engine::Loop& loop_;
  ServerAPI* backend_;
  const PlayerStore& store_;
  Log& log_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
