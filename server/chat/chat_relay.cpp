/*
 * Relays chat messages through in-memory inboxes keyed by user id. A request is first matched to a
 * session, then served under one mutex that guards the inboxes and the sequence counter. Clients
 * poll with the last number they saw.
 */
#include "chat/chat_relay.hpp"

#include "util/random_ids.hpp"

namespace backend::chat {

bool ChatRelay::signedIn(const std::string& user, const std::string& token) {
  if (user.empty() || token.empty()) return false;
  const auto owner = store_.begin(TxMode::Read)->sessionUser(tokenDigest(token));
  return owner && *owner == user;
}

// The caller must hold `mutex_`. Numbers come from one counter for the whole relay, so they rise
// within an inbox but may have gaps.
void ChatRelay::deliver(const std::string& to, const std::string& channel, const std::string& sender,
                        const std::string& content) {
  auto& inbox = inboxes_[to];
  inbox.push_back({++seq_, channel, sender, content});
  while (inbox.size() > kInboxSize) inbox.pop_front();
}

ChatRelay::Reply ChatRelay::handle(const std::string& method, const std::string& path, const std::string& user,
                                   const std::string& token, const Value& body, long long after) {
  if (!signedIn(user, token)) return {401, Value{{"error", "not signed in"}}};
  std::lock_guard lock(mutex_);
  if (method == "POST" && path == "connect") return {200, Value{{"connected", true}}};
  if (method == "POST" && path == "send") {
    const Value& target = body.contains("target") ? body["target"] : Value();
    const Value& content = body.contains("content") ? body["content"] : Value();
    // The limit counts bytes, not characters; an empty content is accepted.
    if (!target.is_string() || target.get<std::string>().empty() || !content.is_string() ||
        content.get<std::string>().size() > kMaxContent) {
      return {400, Value{{"error", "target and content required"}}};
    }
    const std::string to = target.get<std::string>();
    deliver(to, user, user, content.get<std::string>());
    // If A writes to B, B's copy has channel A and A's echo has channel B. A message to oneself is
    // stored once.
    if (to != user) deliver(user, to, user, content.get<std::string>());
    return {200, Value{{"sent", true}}};
  }
  if (method == "GET" && path == "poll") {
    Value messages = Value::array();
    for (const auto& m : inboxes_[user]) {
      // Polling removes nothing, so repeating a poll with the same `after` can return the same
      // messages.
      if (m.seq <= after) continue;
      messages.push_back({{"seq", m.seq}, {"channel", m.channel}, {"sender", m.sender}, {"content", m.content}});
    }
    return {200, Value{{"messages", messages}}};
  }
  return {404, Value{{"error", "unknown route"}}};
}

ChatRelay::Reply ChatRelay::handle(const standins::StandInCall& call) {
  long long after = 0;
  try {
    // A missing, non-numeric or overflowing value becomes 0, which returns the whole inbox because
    // numbering starts at 1.
    after = std::stoll(call.param("after").value_or("0"));
  } catch (const std::exception&) {
    after = 0;
  }
  return handle(call.method, call.path, call.header("x-chat-user").value_or(""),
                call.header("x-chat-token").value_or(""), call.body, after);
}

}  // namespace backend::chat
