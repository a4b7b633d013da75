/*
 * Sends a named request down one of several roads picked by config and brings the answer back to
 * the caller's callback. The request table comes first when useParse is set; then come made-up
 * answers, test files and a plain POST. Table answers pass through onBackendAnswer(), the others
 * through onNetworkAnswer(), and both can add the fakeLag wait before the answer is decoded. The
 * keys held here are handed to the REST client only in init().
 */
#include "online/server_api.hpp"

#include <random>

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "engine/core/loop.hpp"
#include "online/request_table.hpp"
#include "online/secret_scrubber.hpp"

namespace vantrel {

namespace {

constexpr const char* kTestFilesMap = "data/api/urls.json";

const Value& apiSetting(const Value& config, const char* key) { return field(field(config, "serverAPI"), key); }

// A set delay in ms (0 counts as set: the answer still waits for a timer).
std::optional<double> delayOf(const Value& setting) {
  // A set value that is no number counts as 0 and a negative one is raised to 0: 250 gives 250, -5
  // and true give 0.
  if (!truthy(setting)) return std::nullopt;
  return setting.is_number() ? std::max(0.0, setting.get<double>()) : 0.0;
}

std::string textOf(const Value& v) { return v.is_string() ? v.get<std::string>() : ""; }

}  // namespace

ServerAPI::ServerAPI(const ServerApiContext& context, ServerApiHooks hooksIn)
    : hooks(hooksIn), context_(context), rest_(context.loop, context.http, context.config) {
  const Value& server = field(context_.config, "parseServer");
  // The setting's value is itself the key under `parse`: "prod" reads parse.prod.appId and
  // parse.prod.apiKey. With another value both keys stay empty until changeParseKey().
  if (server.is_string() && (server == "prod" || server == "dev")) {
    const Value& keys = field(field(context_.config, "parse"), server.get<std::string>());
    appId_ = textOf(field(keys, "appId"));
    apiKey_ = textOf(field(keys, "apiKey"));
  }
  if (context_.files) {
    // A map that does not load or is no object leaves testFiles_ the empty object it starts as.
    if (auto map = loadJSON(*context_.files, kTestFilesMap, engine::Folder::Resource); map && map->is_object()) {
      testFiles_ = std::move(*map);
    }
  }
  create();
}

// The guarded callbacks test expired(), not the flag's value. alive_ is the last member declared,
// so it is released first, before the members those callbacks use.
ServerAPI::~ServerAPI() { *alive_ = false; }

void ServerAPI::logLine(const char* tag, const std::string& message, int level) {
  // Collected anew for each line because token and keys can change. Between changeParseKey() and
  // init() the client's secrets and the keys held here may differ, so both sets are masked.
  std::vector<std::string> secrets = rest_.secrets();
  secrets.push_back(appId_);
  secrets.push_back(apiKey_);
  context_.log.write(tag, maskSecrets(message, secrets), level);
}

// The guard sits here, so a function handed to later() may capture `this` without a check of its
// own; it is dropped when the client has gone.
void ServerAPI::later(double ms, std::function<void()> fn) {
  context_.loop.performWithDelay(ms, [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

void ServerAPI::registerNotifications(const std::string& deviceToken, const std::string& userObjectId,
                                      AnswerCallback callback) {
  logLine("SERVER", "Register notif for " + deviceToken + " - " + userObjectId);
  Value record = {{"deviceToken", deviceToken}, {"channels", Value::array()}};
  if (truthy(field(context_.config, "android"))) {
    record["deviceType"] = "android";
    record["pushType"] = "gcm";
    record["GCMSenderId"] = field(context_.config, "gcm_id");
  } else {
    record["deviceType"] = "ios";
  }
  rest_.createInstallation(record, [this, callback = std::move(callback)](ParseAnswer answer) {
    const Value raw = answer.toValue();
    // Only the log gets the copy without secret fields; the callback receives the whole answer.
    logLine("SERVER", "Register notif ans " + withoutSecrets(raw).dump());
    if (callback) callback(raw);
  });
}

void ServerAPI::changeParseKey(std::string appId, std::string apiKey) {
  appId_ = std::move(appId);
  apiKey_ = std::move(apiKey);
  logLine("SERVERAPI", "Change parse key");
}

void ServerAPI::init() {
  rest_.initialize(appId_, apiKey_);
  logLine("SERVER", "Init parse");
}

void ServerAPI::setToken(const std::string& sessionToken) { rest_.setSessionToken(sessionToken); }

// The token is installed when the stage runs, not when it is made. If the client has gone by then,
// the stage returns without resolving its deferred.
Executor ServerAPI::checkToken(const std::string& sessionToken, const std::string& /*objectId*/) {
  return [this, alive = std::weak_ptr<bool>(alive_), sessionToken](Deferred deferred, const Values&) {
    if (alive.expired()) return;
    setToken(sessionToken);
    // The inner stage is attached after its executor has succeeded, so the result
    // comes through the resolver's 1 ms retry.
    Promise inner(context_.loop, [](Deferred done, const Values&) { done.success(); });
    inner.and_then([deferred](Deferred, const Values&) { deferred.success(); });
  };
}

void ServerAPI::promiseRequest(Deferred deferred, const std::string& name, const Value& payload) {
  request(name, payload, [deferred](bool isError, const Value& data) {
    if (isError) {
      deferred.fail(data);
    } else {
      deferred.success(data);
    }
  });
}

void ServerAPI::runParseFunction(const std::string& functionName, Value& params, ParseRestClient::Callback listener) {
  vantrel::runParseFunction(rest_, context_.config, functionName, params, std::move(listener));
}

void ServerAPI::request(const std::string& name, const Value& payload, Callback callback) {
  // The wrapper goes on before a road is chosen, so it works for all of them. It is added only if
  // a hook is set at sending time; one set later is not told of this answer. The listener hears of
  // the player before the caller's callback runs.
  if (name == kPlayerStateRequest && hooks.identity) {
    // Read when the answer comes: the hook may have been cleared by then.
    callback = [this, alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)](bool isError,
                                                                                           const Value& data) {
      if (!isError && !alive.expired() && userId && !userId->empty() && hooks.identity)
        hooks.identity->playerIdentified(*userId);
      if (callback) callback(isError, data);
    };
  }
  const Value& config = context_.config;
  // The callback is copied, not moved: for a name the table lacks this returns false, and the
  // roads below still need it.
  if (truthy(apiSetting(config, "useParse")) && sendParseRequest(name, payload, callback)) return;

  if (truthy(apiSetting(config, "fakeNetwork"))) {
    // The hook is asked when the timer fires. Its value is turned into text so that it takes the
    // same way through decoding as a real body; no answer becomes the text "null", not an error.
    later(kFakeNetworkDelayMs, [this, name, callback = std::move(callback)] {
      std::optional<Value> fake;
      if (hooks.fakeAnswers) fake = hooks.fakeAnswers->answerFor(name);
      onNetworkAnswer({false, fake ? fake->dump() : "null"}, callback);
    });
    return;
  }

  const std::string baseUrl = textOf(apiSetting(config, "baseUrl"));
  engine::HttpRequest http;
  if (truthy(apiSetting(config, "testNetwork"))) {
    const Value& path = field(testFiles_, name);
    if (!path.is_string()) {
      // No test file for this name: answered like an unreachable file.
      later(0, [this, callback = std::move(callback)] { onNetworkAnswer({true, ""}, callback); });
      return;
    }
    // The payload is not sent on this road. A mapped path "a/b" is fetched from baseUrl +
    // "a/b.json".
    http.method = "GET";
    http.url = baseUrl + path.get<std::string>() + ".json";
  } else {
    http.method = "POST";
    // Nothing is put between the two parts, so baseUrl has to end with its own slash for a name
    // such as "player/state".
    http.url = baseUrl + name;
    http.headers["Content-Type"] = "application/json";
    http.body = payload.dump();
  }
  context_.http.request(std::move(http), [this, alive = std::weak_ptr<bool>(alive_),
                                          callback = std::move(callback)](const engine::HttpResponse& r) {
    if (alive.expired()) return;
    onNetworkAnswer({r.isError, r.body}, callback);
  });
}

void ServerAPI::onNetworkAnswer(NetworkAnswer answer, Callback callback) {
  // This wait adds to the road's own: fakeLag 300 on a fake answer makes 100 + 300 = 400 ms.
  if (auto lag = delayOf(apiSetting(context_.config, "fakeLag"))) {
    later(*lag,
          [this, answer = std::move(answer), callback = std::move(callback)] { networkCallback(answer, callback); });
    return;
  }
  networkCallback(answer, callback);
}

bool ServerAPI::sendParseRequest(const std::string& name, const Value& payload, Callback callback) {
  logLine("PARSE", "Send parse request " + name);
  const auto& table = requestTable();
  const auto row = table.find(name);
  if (row == table.end()) return false;
  // The context is a local that holds references. A row must not keep a reference to it for its
  // later answer.
  const RequestContext context{rest_, context_.config, userId, context_.log};
  row->second(context, payload,
              [this, alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)](ParseAnswer answer) {
                if (!alive.expired()) onBackendAnswer(std::move(answer), callback);
              });
  return true;
}

void ServerAPI::onBackendAnswer(ParseAnswer answer, Callback callback) {
  const Value& config = context_.config;
  if (truthy(field(field(config, "tests"), "testServerFails"))) {
    // Draws 1 to 5 and fails on a 2, about one answer in five. The real call has already been made
    // by then, so its effects on the backend stand; only its answer is replaced.
    std::uniform_int_distribution<int> draw(1, 5);
    if (draw(context_.random) == 2) {
      answer = ParseAnswer{};
      answer.code = 666;
      answer.error = "Test server failure";
    }
  }
  if (auto lag = delayOf(apiSetting(config, "fakeLag"))) {
    // `mutable` lets the held answer be moved on instead of copied, so this function is good for
    // one run.
    later(*lag, [this, answer = std::move(answer), callback = std::move(callback)]() mutable {
      parseCallback(std::move(answer), callback);
    });
    return;
  }
  parseCallback(std::move(answer), callback);
}

void ServerAPI::getCategories(const Value&, Callback callback) {
  context_.loop.post([alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)] {
    // With isError false the caller sees a success whose data is null.
    if (!alive.expired() && callback) callback(false, Value());
  });
}

}  // namespace vantrel
