/*
 * Maps account, user, class and function calls to a method, path and body, and passes them through
 * send, which adds the address, time-out and headers. decode then sorts the HTTP answer into a
 * ParseAnswer according to the call's Kind. initialize has to run before the first call, because
 * send copies the keys into the headers at that moment. The session token is shared state: send
 * reads it, and decode replaces it after a sign-up or log-in. Calls refused for an empty object id
 * skip HTTP and answer through failLater.
 */
#include "online/parse_rest_client.hpp"

#include "engine/io/json.hpp"
#include "engine/native/native_urls.hpp"
#include "online/parse_query.hpp"

namespace vantrel {

namespace {

constexpr const char* kDefaultServerUrl = "http://127.0.0.1:1337/parse";

std::string segment(const std::string& text) { return "/" + engine::percentEncode(text); }

}  // namespace

// Absent parts are left out, not written as null, so a call refused for a missing id becomes just
// {error, code}.
Value ParseAnswer::toValue() const {
  Value v = Value::object();
  if (error) v["error"] = *error;
  if (!code.is_null()) v["code"] = code;
  if (!results.is_null()) v["results"] = results;
  if (!response.is_null()) v["response"] = response;
  return v;
}

ParseRestClient::ParseRestClient(engine::Loop& loop, engine::Http& http, const Value& config)
    : loop_(loop), http_(http), config_(config) {}

ParseRestClient::~ParseRestClient() {
  *alive_ = false;
  // The response handlers in send capture this without checking alive_, so cancelling the running
  // requests is what keeps them from reaching a destroyed client.
  for (engine::RequestId id : running_) http_.cancel(id);
}

void ParseRestClient::initialize(std::string appId, std::string apiKey) {
  appId_ = std::move(appId);
  apiKey_ = std::move(apiKey);
}

void ParseRestClient::signUp(const Value& fields, Callback done) {
  // Signing up or logging in never carries an older user's token.
  send({"POST", "/users", fields, Kind::Session, false}, std::move(done));
}

void ParseRestClient::logIn(const Value& fields, Callback done) {
  if (fields.is_object() && fields.contains("authData")) {
    send({"POST", "/users", fields, Kind::Session, false}, std::move(done));
    return;
  }
  // POST keeps the password out of the address (and so out of server and proxy logs).
  send({"POST", "/login", fields, Kind::Session, false}, std::move(done));
}

void ParseRestClient::requestPasswordReset(const std::string& email, Callback done) {
  send({"POST", "/requestPasswordReset", Value{{"email", email}}, Kind::Object, false}, std::move(done));
}

void ParseRestClient::updateUser(const std::string& objectId, const Value& fields, Callback done) {
  // An empty id would leave the path at "/users/", which names no single user, so the call is
  // refused before anything is sent.
  if (objectId.empty()) return failLater(kMissingObjectId, "no user to update", std::move(done));
  send({"PUT", "/users" + segment(objectId), fields, Kind::Object, true}, std::move(done));
}

void ParseRestClient::queryUsers(const Value& query, Callback done) {
  send({"GET", "/users" + encodeParseQuery(query), std::nullopt, Kind::Query, true}, std::move(done));
}

void ParseRestClient::getUser(const std::string& objectId, const Value& query, Callback done) {
  if (objectId.empty()) return failLater(kMissingObjectId, "no user id given", std::move(done));
  send({"GET", "/users" + segment(objectId) + encodeParseQuery(query), std::nullopt, Kind::Object, true},
       std::move(done));
}

void ParseRestClient::createObject(const std::string& className, const Value& fields, Callback done) {
  send({"POST", "/classes" + segment(className), fields, Kind::Object, true}, std::move(done));
}

void ParseRestClient::queryClass(const std::string& className, const Value& query, Callback done) {
  send({"GET", "/classes" + segment(className) + encodeParseQuery(query), std::nullopt, Kind::Query, true},
       std::move(done));
}

void ParseRestClient::getObject(const std::string& className, const std::string& objectId, const Value& query,
                                Callback done) {
  if (objectId.empty()) return failLater(kMissingObjectId, "no object id given", std::move(done));
  send({"GET", "/classes" + segment(className) + segment(objectId) + encodeParseQuery(query), std::nullopt,
        Kind::Object, true},
       std::move(done));
}

void ParseRestClient::runFunction(const std::string& name, const Value& params, Callback done) {
  // Null parameters go out as {}, so that the body is a JSON object and not the text null.
  send({"POST", "/functions" + segment(name), params.is_null() ? Value::object() : params, Kind::Object, true},
       std::move(done));
}

void ParseRestClient::createInstallation(const Value& record, Callback done) {
  send({"POST", "/installations", record, Kind::Object, true}, std::move(done));
}

void ParseRestClient::failLater(int code, std::string error, Callback done) {
  // Posted rather than called directly, so a refused call behaves like a sent one: the caller's
  // own code finishes first and done runs on a later turn. If the client is destroyed in between,
  // done is not called.
  loop_.post([alive = std::weak_ptr<bool>(alive_), code, error = std::move(error), done = std::move(done)] {
    if (alive.expired() || !done) return;
    ParseAnswer answer;
    answer.error = error;
    answer.code = code;
    done(std::move(answer));
  });
}

void ParseRestClient::send(Call call, Callback done) {
  const Value& parse = field(config_, "parse");
  const Value& base = field(parse, "serverUrl");
  // Trailing slashes are dropped because the paths begin with one: a base ending in "/parse/" plus
  // "/login" gives "/parse/login", not "/parse//login".
  std::string url = base.is_string() ? base.get<std::string>() : kDefaultServerUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();

  engine::HttpRequest request;
  request.method = call.method;
  request.url = url + call.path;
  const Value& timeout = field(parse, "timeoutMs");
  // Zero, a negative number or a value that is not a number counts as unset, so config cannot
  // switch the limit off this way.
  request.timeoutMs = timeout.is_number() && timeout.get<double>() > 0 ? timeout.get<double>() : kDefaultTimeoutMs;
  request.headers["X-Parse-Application-Id"] = appId_;
  request.headers["X-Parse-REST-API-Key"] = apiKey_;
  // Calls with asUser false go out without the token even while one is held.
  if (call.asUser && !sessionToken_.empty()) request.headers["X-Parse-Session-Token"] = sessionToken_;
  if (call.body) {
    request.headers["Content-Type"] = "application/json";
    request.body = call.body->dump();
  }

  // The id is only known once request() returns; the answer always comes later.
  auto id = std::make_shared<engine::RequestId>(0);
  *id = http_.request(std::move(request),
                      [this, id, kind = call.kind, done = std::move(done)](const engine::HttpResponse& response) {
                        // Dropped before done runs, so a callback that destroys the client does
                        // not cancel the request being answered. Nothing of the client is used
                        // after done.
                        running_.erase(*id);
                        // Has to precede done, so that a call made from inside the callback
                        // already carries the new token.
                        ParseAnswer answer = decode(response, kind);  // also installs a new session token
                        if (done) done(std::move(answer));
                      });
  // Relies on request() returning before it answers: otherwise the erase would run first and this
  // insert would leave a finished id in the set.
  running_.insert(*id);
}

ParseAnswer ParseRestClient::decode(const engine::HttpResponse& response, Kind kind) {
  ParseAnswer answer;
  if (response.isError) {
    answer.code = kNoConnection;
    answer.error = response.errorMessage.empty() ? "no connection" : response.errorMessage;
    return answer;
  }
  const auto body = engine::parseJson(response.body);
  const bool ok = response.status >= 200 && response.status < 300;
  // Checked before the status, so a 502 with an HTML page is reported as code 107 with "HTTP 502"
  // in its text, not as a server error record.
  if (!body) {
    answer.code = kInvalidJson;
    answer.error = "the answer is not JSON (HTTP " + std::to_string(response.status) + ")";
    return answer;
  }
  if (!ok) {
    const Value& error = field(*body, "error");
    const Value& code = field(*body, "code");
    // A failure body without error text still gets one: status 500 with {} gives "HTTP 500", and
    // code stays null.
    answer.error = error.is_string() ? error.get<std::string>() : "HTTP " + std::to_string(response.status);
    if (code.is_number()) answer.code = code;
    return answer;
  }
  // Set before the results check, so a query answer without a results list carries both an error
  // and the decoded body.
  answer.response = *body;
  if (kind == Kind::Query) {
    const Value& results = field(*body, "results");
    if (!results.is_array()) {
      answer.code = kInvalidJson;
      answer.error = "the query answer holds no results";
      return answer;
    }
    answer.results = results;
  }
  if (kind == Kind::Session) {
    const Value& token = field(*body, "sessionToken");
    // An answer without a usable token still succeeds and leaves the earlier token in place.
    if (token.is_string() && !token.get_ref<const std::string&>().empty()) sessionToken_ = token.get<std::string>();
  }
  return answer;
}

}  // namespace vantrel
