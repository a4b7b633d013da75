#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/promise.hpp"
#include "core/shell_hooks.hpp"
#include "core/value.hpp"
#include "engine/io/files.hpp"
#include "engine/io/http.hpp"
#include "online/parse_rest_client.hpp"
#include "online/server_api_hooks.hpp"

namespace vantrel {

class Log;

// What the backend client uses; its composition root owns all of it, for longer
// than the client lives.
struct ServerApiContext {
  engine::Loop& loop;
  engine::Http& http;
  const Value& config;         // read at every request
  const engine::Files* files;  // the test-file map; may be missing
  std::mt19937_64& random;     // the test mode's made-up failures
  Log& log;
  const ShellHooks& shell;                  // the overlay closed when no loading hook is set, as it stands then
  std::function<void()> shellForcedUpdate;  // the shell's own, when no update hook is set
};

// The answer of a fake, test-file or old-server request before it is decoded.
struct NetworkAnswer {
  bool isError = false;  // transport failure
  std::string response;  // the body text
};

// The one road from the game to its backend: named requests (the request table)
// answered as (isError, data) on a later loop turn, the session token, push
// installations, and the app-wide reactions to a lost session ("unauthorized",
// code 209) and to the game server's forced-update code 109. Reads config at
// every request. Start-up may hand it to the shell as its BackendHooks.
class ServerAPI final : public BackendHooks {
 public:
  using Callback = std::function<void(bool isError, const Value& data)>;
  using AnswerCallback = std::function<void(const Value& answer)>;
  static constexpr int kUnauthorizedCode = 999;
  static constexpr int kInvalidSessionToken = 209;
  static constexpr int kForceUpdateCode = 109;
  static constexpr double kFakeNetworkDelayMs = 100;
  // The request whose answer tells the identity hook who the player is.
  static constexpr const char* kPlayerStateRequest = "player/state";

  // Keys of the `parseServer` pair ("prod" or "dev"; none for another value) and
  // the test-file map "data/api/urls.json" from the resource folder.
  explicit ServerAPI(const ServerApiContext& context, ServerApiHooks hooks = {});
  ~ServerAPI() override;
  ServerAPI(const ServerAPI&) = delete;
  ServerAPI& operator=(const ServerAPI&) = delete;

  std::optional<std::string> userId;  // target of "user/update" and "facebook_link"
  std::function<void()> onMegaFail;   // runs once the "unauthorized" message has closed
  // Missing ones fall back to the shell: its forced update, its overlay closing;
  // without a presenter the reset runs on the next turn.
  ServerApiHooks hooks;

  void registerNotifications(const std::string& deviceToken, const std::string& userObjectId, AnswerCallback callback);
  // Takes effect at the next init().
  void changeParseKey(std::string appId, std::string apiKey);
  void init();
  void request(const std::string& name, const Value& payload, Callback callback);
  // Ends the deferred with success(data), or fail(error record) on isError.
  void promiseRequest(Deferred deferred, const std::string& name, const Value& payload) override;
  void parseCallback(ParseAnswer answer, Callback callback);
  void networkCallback(const NetworkAnswer& answer, Callback callback);
  void runParseFunction(const std::string& functionName, Value& params, ParseRestClient::Callback listener);
  // False, starting nothing, for a name the request table lacks.
  bool sendParseRequest(const std::string& name, const Value& payload, Callback callback);
  void setToken(const std::string& sessionToken);
  // A stage that installs the token and succeeds with no value about 1 ms later.
  // The backend is not asked whether the token is still good.
  Executor checkToken(const std::string& sessionToken, const std::string& objectId) override;
  void setUserId(const std::string& objectId) override { userId = objectId; }
  void create() {}

  // request() under a fixed name.
  void connect(const Value& payload, Callback callback) { request("connect", payload, std::move(callback)); }
  void createAccount(const Value& payload, Callback callback) {
    request("account/create", payload, std::move(callback));
  }
  void fbConnect(const Value& payload, Callback callback) { request("facebook_connect", payload, std::move(callback)); }
  void getLeaderboard(const Value& payload, Callback callback) { request("leaderboard", payload, std::move(callback)); }
  void getGameState(const Value& payload, Callback callback) { request("player/state", payload, std::move(callback)); }
  void createGame(const Value& payload, Callback callback) { request("game/create", payload, std::move(callback)); }
  void finishRound(const Value& payload, Callback callback) { request("round/finish", payload, std::move(callback)); }
  void forfait(const Value& payload, Callback callback) { request("game/forfait", payload, std::move(callback)); }
  void searchPlayer(const Value& payload, Callback callback) { request("user/search", payload, std::move(callback)); }
  void updateAvatar(const Value& payload, Callback callback) { request("user/update", payload, std::move(callback)); }
  void updateProfile(const Value& payload, Callback callback) { request("user/update", payload, std::move(callback)); }
  // Sends nothing; the callback gets no values on the next turn.
  void getCategories(const Value& payload, Callback callback);

  const std::string& appId() const { return appId_; }
  const std::string& apiKey() const { return apiKey_; }
  ParseRestClient& rest() { return rest_; }

 private:
  void onBackendAnswer(ParseAnswer answer, Callback callback);
  void onNetworkAnswer(NetworkAnswer answer, Callback callback);
  void unauthorized(ParseAnswer answer);
  void later(double ms, std::function<void()> fn);
  // A log line with the keys and the session token in use masked.
  void logLine(const char* tag, const std::string& message, int level = 1);

  ServerApiContext context_;
  ParseRestClient rest_;
  std::string appId_;
  std::string apiKey_;
  Value testFiles_ = Value::object();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
