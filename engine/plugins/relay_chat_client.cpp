/*
 * Runs private chat over HTTP by polling a relay. connect() signs in, sendPrivateMessage() posts
 * one message, and service(), which the owner has to keep calling, delivers what has come and
 * starts the next poll. HTTP callbacks queue messages and errors in pending_, so the handlers run
 * only inside service().
 */
#include "engine/plugins/relay_chat_client.hpp"

#include "engine/io/json.hpp"

namespace engine {

namespace {

// A name matches only at the start of a field: in "xtoken=1&token=2", "token" gives "2". The value
// is not percent-decoded, and a missing name gives an empty string.
std::string parameter(const std::string& query, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = 0;
  while (at <= query.size()) {
    // Without another & the field ends with the string, and the step past it ends the loop.
    const std::size_t end = std::min(query.find('&', at), query.size());
    if (query.compare(at, key.size(), key) == 0) return query.substr(at + key.size(), end - at - key.size());
    at = end + 1;
  }
  return "";
}

}  // namespace

HttpRequest RelayChatClient::call(const std::string& method, const std::string& path) const {
  HttpRequest request;
  request.method = method;
  request.url = base_ + "/chat/" + path;
  request.headers["X-Chat-User"] = userId_;
  request.headers["X-Chat-Token"] = token_;
  request.headers["Content-Type"] = "application/json";
  request.timeoutMs = 10000;
  return request;
}

bool RelayChatClient::connect(const ChatSettings& settings, const std::string& userId) {
  base_ = settings.nameServer;
  userId_ = userId;
  token_ = parameter(settings.authParameters, "token");
  // call() reads base_, userId_ and token_, so they are set before it.
  HttpRequest request = call("POST", "connect");
  request.body =
      Json{{"appId", settings.appId}, {"appVersion", settings.appVersion}, {"region", settings.region}}.dump();
  http_.request(std::move(request), [this, alive = std::weak_ptr<bool>(alive_)](const HttpResponse& r) {
    if (alive.expired()) return;
    if (!r.isError && r.status == 200) {
      connected_ = true;
      return;
    }
    pending_.push_back({true, kConnectFailed, "", {"", r.isError ? r.errorMessage : "authentication failed"}});
  });
  // Tells only that the sign-in was sent; a failure comes later through onError.
  return true;
}

void RelayChatClient::service() {
  while (!pending_.empty()) {
    // Taken off the queue before its handler runs, so a handler that calls service() does not meet
    // the same entry again.
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    if (next.isError) {
      if (onError) onError(next.code, next.message.content);
    } else if (onPrivateMessage) {
      onPrivateMessage(next.channel, next.message);
    }
  }
  // One poll at a time: two with the same last_ would bring the same messages twice.
  if (!connected_ || polling_) return;
  polling_ = true;
  http_.request(call("GET", "poll?after=" + std::to_string(last_)), [this, alive = std::weak_ptr<bool>(alive_)](
                                                                        const HttpResponse& r) {
    if (alive.expired()) return;
    polling_ = false;
    // last_ is unchanged, so the next poll asks for the same messages again.
    if (r.isError || r.status != 200) return;
    const auto body = parseJson(r.body);
    if (!body || !body->is_object()) return;
    for (const auto& m : body->value("messages", Json::array())) {
      // The highest number seen is where the next poll starts: 9 and then 8 leave it at 9.
      last_ = std::max(last_, m.value("seq", 0LL));
      pending_.push_back({false, 0, m.value("channel", ""), {m.value("sender", ""), m.value("content", "")}});
    }
  });
}

bool RelayChatClient::sendPrivateMessage(const std::string& target, const std::string& text) {
  if (!connected_) return false;
  HttpRequest request = call("POST", "send");
  request.body = Json{{"target", target}, {"content", text}}.dump();
  http_.request(std::move(request), [this, alive = std::weak_ptr<bool>(alive_)](const HttpResponse& r) {
    if (alive.expired() || (!r.isError && r.status == 200)) return;
    pending_.push_back({true, kSendFailed, "", {"", "message not delivered"}});
  });
  return true;
}

}  // namespace engine
