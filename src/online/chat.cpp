/*
 * Runs one chat connection and records its messages. The constructor prepares the settings and
 * callbacks; init adds the credentials, connects and starts the timer that services the client. An
 * incoming message passes through privateMessageHandler, which by default leads to
 * onPrivateMessage, where it is stored and logged.
 */
#include "online/chat.hpp"

#include "core/log.hpp"

namespace vantrel {

Chat::Chat(engine::Loop& loop, engine::ChatClient& client, Log& log, std::string nameServer, std::string appId,
           TokenSource token)
    : loop_(loop), client_(client), log_(log), token_(std::move(token)) {
  settings_.nameServer = std::move(nameServer);
  settings_.appId = std::move(appId);
  settings_.appVersion = kAppVersion;
  settings_.region = kRegion;
  settings_.logPrefix = kLogPrefix;
  privateMessageHandler = [this](const std::string& channel, const engine::ChatMessage& message) {
    onPrivateMessage(channel, message);
  };
  // Looks the handler up for each message, so it can be replaced at any time. A replacement must
  // call onPrivateMessage itself if history is to keep growing.
  client_.onPrivateMessage = [this](const std::string& channel, const engine::ChatMessage& message) {
    if (privateMessageHandler) privateMessageHandler(channel, message);
  };
  client_.onError = [this](int code, const std::string& text) { onError(code, text); };
}

Chat::~Chat() {
  // The timer and both client callbacks capture this, so they have to go before the object does.
  if (serviceTimer_) loop_.cancel(serviceTimer_);
  client_.onPrivateMessage = nullptr;
  client_.onError = nullptr;
}

void Chat::init(const std::string& userId) {
  if (initialised_) return;
  // Set before connecting and never reset, so a failed connection is not retried by calling init
  // again.
  initialised_ = true;
  settings_.authParameters = "username=" + userId + "&token=" + (token_ ? token_() : "");
  client_.connect(settings_, userId);
  serviceTimer_ = loop_.performWithDelay(
      kServiceIntervalMs, [this] { client_.service(); }, 0);
}

bool Chat::sendPrivateMessage(const std::string& target, const std::string& text) {
  return client_.sendPrivateMessage(target, text);
}

void Chat::onPrivateMessage(const std::string& channel, const engine::ChatMessage& message) {
  const std::string sender = message.sender == getUserId() ? "me" : message.sender;
  history.push_back({channel, sender, message.content});
  log_.write("CHAT", "[" + channel + "@" + sender + "]" + message.content);
}

void Chat::onError(int code, const std::string& text) {
  log_.write("CHAT", "Error CHAT : " + std::to_string(code) + " " + text, 3);
}

}  // namespace vantrel
