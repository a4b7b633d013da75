/*
 * Logs in to a social graph over HTTP, sends it requests and answers with SocialEvents. login()
 * reuses the token it holds, asks the network to extend it, or goes through the dialog; grant() or
 * loginFailed() ends an attempt that needed the network. Later calls carry the token as a bearer
 * header. Events pass through the loop's queue instead of going straight to the listener, and
 * callbacks hold a weak reference to alive_, so answers that come after this object is gone are
 * dropped.
 */
#include "engine/plugins/graph_social_network.hpp"

#include "engine/io/json.hpp"
#include "engine/native/native_urls.hpp"

namespace engine {

namespace {

// Empty items are skipped and leave no stray comma: "a", "" and "b" give "a,b".
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!text.empty()) text += ",";
    text += item;
  }
  return text;
}

// Strings go in without the quotes dump() would add; other values are written as JSON text.
std::string paramText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// Keys and values are both percent-encoded, so an & or = inside one cannot split the query.
// Anything but an object gives an empty string.
std::string query(const Json& params) {
  std::string text;
  if (!params.is_object()) return text;
  for (const auto& [key, value] : params.items()) {
    text += text.empty() ? "" : "&";
    text += percentEncode(key) + "=" + percentEncode(paramText(value));
  }
  return text;
}

// The graph's own words for a failure, when the answer has them.
std::string graphMessage(const std::string& body, const std::string& fallback) {
  const auto answer = parseJson(body);
  if (answer && answer->is_object() && answer->contains("error") && (*answer)["error"].is_object()) {
    const Json& message = (*answer)["error"]["message"];
    if (message.is_string()) return message.get<std::string>();
  }
  return fallback;
}

}  // namespace

GraphSocialNetwork::GraphSocialNetwork(Loop& loop, Http& http, std::string graphUrl, SocialLoginDialog& dialog)
    : loop_(loop), http_(http), graphUrl_(std::move(graphUrl)), dialog_(dialog) {
  // call() appends paths that have no leading slash, so a base that is not empty has to end in
  // one.
  if (!graphUrl_.empty() && graphUrl_.back() != '/') graphUrl_ += '/';
}

GraphSocialNetwork::~GraphSocialNetwork() { *alive_ = false; }

void GraphSocialNetwork::post(SocialEvent event) {
  if (!listener_) return;
  std::weak_ptr<bool> alive = alive_;
  // The listener is copied into the task, so a later login() does not redirect events already
  // queued.
  loop_.post([alive, listener = listener_, event = std::move(event)] {
    if (!alive.expired()) listener(event);
  });
}

// Counts a status from 200 to 299 as ok and passes the body on with a refusal too. A failed
// transfer gives an empty body, which askAccount() takes to mean that the network cannot be
// reached.
void GraphSocialNetwork::call(const std::string& method, const std::string& path, const Json& params,
                              std::function<void(bool ok, const std::string& body)> done) {
  HttpRequest request;
  request.method = method;
  request.url = graphUrl_ + path;
  request.headers["Content-Type"] = "application/json";
  if (!token_.empty()) request.headers["Authorization"] = "Bearer " + token_;
  // A GET carries its parameters in the URL, joined with & if the path already has a query; other
  // methods send them as a JSON body.
  if (method == "GET") {
    const std::string q = query(params);
    if (!q.empty()) request.url += (path.find('?') == std::string::npos ? "?" : "&") + q;
  } else {
    request.body = params.is_object() ? params.dump() : "{}";
  }
  std::weak_ptr<bool> alive = alive_;
  http_.request(std::move(request), [alive, done = std::move(done)](const HttpResponse& response) {
    // This check also covers the callbacks passed in, which capture this without a check of their
    // own.
    if (alive.expired()) return;
    if (response.isError) {
      done(false, "");
      return;
    }
    done(response.status >= 200 && response.status < 300, response.body);
  });
}

void GraphSocialNetwork::login(const std::string& appId, Listener listener,
                               const std::vector<std::string>& permissions) {
  listener_ = std::move(listener);
  appId_ = appId;
  asked_ = permissions;
  if (loggingIn_) return;  // the log-in under way answers the newest listener
  std::vector<std::string> missing;
  for (const std::string& p : permissions)
    if (!granted_.count(p)) missing.push_back(p);
  // With a token and nothing missing, the stored session is reported again without asking the
  // network.
  if (!token_.empty() && missing.empty()) {
    SocialEvent e;
    e.type = "session";
    e.phase = "login";
    e.token = token_;
    e.expiration = expiration_;
    post(std::move(e));
    return;
  }
  loggingIn_ = true;
  if (!token_.empty()) {
    // More permissions for the account already signed in: no need to ask it again.
    call("POST", "oauth/access_token", {{"access_token", token_}, {"scope", joined(permissions)}},
         [this](bool ok, const std::string& body) {
           if (ok) {
             // A body that does not parse becomes null, which grant() reports as a missing token.
             grant(parseJson(body).value_or(Json()));
           } else {
             // Whatever the failure was, the old token and its permissions are forgotten and the
             // log-in starts over with the dialog.
             token_.clear();
             granted_.clear();
             askAccount("");
           }
         });
    return;
  }
  askAccount("");
}

// Tries the credentials and calls itself again with the network's message after a refusal, so the
// dialog stays up until a token comes, the player cancels or an empty answer arrives.
void GraphSocialNetwork::askAccount(const std::string& message) {
  std::weak_ptr<bool> alive = alive_;
  dialog_.ask(message, [this, alive](std::optional<SocialCredentials> credentials) {
    // The dialog belongs to someone else and may answer after this object is gone.
    if (alive.expired()) return;
    if (!credentials) {
      dialog_.close();
      loginFailed("cancelled");
      return;
    }
    call("POST", "oauth/access_token",
         {{"username", credentials->username},
          {"password", credentials->password},
          {"client_id", appId_},
          {"scope", joined(asked_)}},
         [this](bool ok, const std::string& body) {
           if (ok) {
             dialog_.close();
             grant(parseJson(body).value_or(Json()));
           } else if (body.empty()) {
             dialog_.close();
             loginFailed("the social network cannot be reached");
           } else {
             askAccount(graphMessage(body, "The log-in failed."));
           }
         });
  });
}

void GraphSocialNetwork::grant(const Json& body) {
  loggingIn_ = false;
  // value() throws on anything but an object, hence the test first. The const reference keeps the
  // temporary alive.
  const Json& token = body.is_object() ? body.value("access_token", Json()) : Json();
  if (!token.is_string()) {
    loginFailed("no token came");
    return;
  }
  token_ = token.get<std::string>();
  expiration_ = body.value("expiration", std::int64_t{0});
  // login() compares later wishes with this set, so asking again for the same permissions needs no
  // network.
  for (const std::string& p : asked_) granted_.insert(p);
  SocialEvent e;
  e.type = "session";
  e.phase = "login";
  e.token = token_;
  e.expiration = expiration_;
  post(std::move(e));
}

void GraphSocialNetwork::loginFailed(const std::string& why) {
  loggingIn_ = false;
  SocialEvent e;
  e.type = "session";
  e.phase = "login";
  e.isError = true;
  e.errorMessage = why;
  post(std::move(e));
}

void GraphSocialNetwork::logout() {
  const bool revoke = !token_.empty();
  auto loggedOut = [this] {
    SocialEvent e;
    e.type = "session";
    e.phase = "logout";
    post(std::move(e));
  };
  // The log-out is told once the network has revoked the token (or could not be
  // reached), so that a logged-out token is dead everywhere.
  if (revoke)
    call("DELETE", "oauth/access_token", Json::object(), [loggedOut](bool, const std::string&) { loggedOut(); });
  // Cleared after call() has put the token into its header and without waiting for the answer, so
  // new requests already count as not logged in.
  token_.clear();
  expiration_ = 0;
  granted_.clear();
  if (!revoke) loggedOut();
}

SocialCallId GraphSocialNetwork::request(const std::string& path, const std::string& method, const Json& params) {
  // The counter is shared with showDialog(), so an id names one call across both.
  const SocialCallId id = ++lastCall_;
  // The refusal is posted like any other answer, so it reaches the listener with the id that is
  // returned here.
  if (token_.empty()) {
    SocialEvent e;
    e.type = "request";
    e.callId = id;
    e.isError = true;
    e.errorMessage = "not logged in";
    post(std::move(e));
    return id;
  }
  call(method.empty() ? "GET" : method, path, params, [this, id](bool ok, const std::string& body) {
    SocialEvent e;
    e.type = "request";
    e.callId = id;
    e.isError = !ok;
    if (!ok) e.errorMessage = graphMessage(body, "the request failed");
    // The body goes along with an error too, and the response stays unset when there is none.
    if (!body.empty()) e.response = body;
    post(std::move(e));
  });
  return id;
}

// Puts nothing on the screen: "feed" and "apprequests" each turn into a POST of params, and other
// names are refused.
SocialCallId GraphSocialNetwork::showDialog(const std::string& name, const Json& params) {
  const SocialCallId id = ++lastCall_;
  auto answer = [this, id](bool ok, std::optional<std::string> response, const std::string& why) {
    SocialEvent e;
    e.type = "dialog";
    e.callId = id;
    e.isError = !ok;
    e.errorMessage = ok ? "" : why;
    e.response = std::move(response);
    post(std::move(e));
  };
  if (token_.empty() || (name != "apprequests" && name != "feed")) {
    answer(false, std::nullopt, token_.empty() ? "not logged in" : "unknown dialog " + name);
    return id;
  }
  const bool feed = name == "feed";
  call("POST", feed ? "me/feed" : "me/apprequests", params, [answer, feed](bool ok, const std::string& body) {
    if (!ok) {
      answer(false, std::nullopt, graphMessage(body, "the dialog failed"));
      return;
    }
    if (!feed) {
      answer(true, body, "");
      return;
    }
    // A feed answer is cut down to its id: {"id":"7"} becomes {"post_id":"7"}, and an object
    // without an id gives an empty post_id.
    const Json posted = parseJson(body).value_or(Json::object());
    answer(true, Json{{"post_id", posted.value("id", Json(""))}}.dump(), "");
  });
  return id;
}

}  // namespace engine
