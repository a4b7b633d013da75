#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/io/http.hpp"

namespace vantrel {

// One answer of the Parse REST client. A failed call has `error` (and usually
// `code`); a query has `results`; `response` is the decoded body (with `count`
// for counted queries).
struct ParseAnswer {
  std::optional<std::string> error;
  Value code;      // null when the answer has none
  Value results;   // null unless a query answered
  Value response;  // null when nothing decodable came back
  Value toValue() const;
};

// Client of the standard Parse REST protocol over the engine's HTTP layer. The
// base address (`parse.serverUrl`) and the transport time-out (`parse.timeoutMs`,
// 30000 when unset) are read from config at every call. Every answer arrives
// exactly once, on a later loop turn: a transport failure or time-out as code -1,
// a body that is not JSON as code 107.
class ParseRestClient {
 public:
  using Callback = std::function<void(ParseAnswer)>;
  static constexpr double kDefaultTimeoutMs = 30000;
  static constexpr int kNoConnection = -1;
  static constexpr int kInvalidJson = 107;
  static constexpr int kMissingObjectId = 104;

  ParseRestClient(engine::Loop& loop, engine::Http& http, const Value& config);
  ~ParseRestClient();  // requests still running never call back
  ParseRestClient(const ParseRestClient&) = delete;
  ParseRestClient& operator=(const ParseRestClient&) = delete;

  void initialize(std::string appId, std::string apiKey);
  // The user later calls act as; empty for none. A successful sign-up or log-in
  // installs the token of its answer.
  void setSessionToken(std::string token) { sessionToken_ = std::move(token); }
  const std::string& sessionToken() const { return sessionToken_; }
  // The secrets this client holds, for log masking.
  std::vector<std::string> secrets() const { return {appId_, apiKey_, sessionToken_}; }

  void signUp(const Value& fields, Callback done);
  // With `authData` in the fields: the social log-in (sign-up on first use);
  // otherwise the user name and password log-in.
  void logIn(const Value& fields, Callback done);
  void requestPasswordReset(const std::string& email, Callback done);
  void updateUser(const std::string& objectId, const Value& fields, Callback done);
  void queryUsers(const Value& query, Callback done);
  void getUser(const std::string& objectId, const Value& query, Callback done);
  void createObject(const std::string& className, const Value& fields, Callback done);
  void queryClass(const std::string& className, const Value& query, Callback done);
  void getObject(const std::string& className, const std::string& objectId, const Value& query, Callback done);
  void runFunction(const std::string& name, const Value& params, Callback done);
  void createInstallation(const Value& record, Callback done);

 private:
  enum class Kind { Object, Query, Session };
  struct Call {
    std::string method;
    std::string path;  // after the base address, with its query text
    std::optional<Value> body;
    Kind kind = Kind::Object;
    bool asUser = true;  // sends the session token
  };
  void send(Call call, Callback done);
  void failLater(int code, std::string error, Callback done);
  ParseAnswer decode(const engine::HttpResponse& response, Kind kind);

  engine::Loop& loop_;
  engine::Http& http_;
  const Value& config_;
  std::string appId_;
  std::string apiKey_;
  std::string sessionToken_;
  std::set<engine::RequestId> running_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
