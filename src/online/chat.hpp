#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/plugins/chat.hpp"

namespace vantrel {

class Log;

// The private conversation between the players of a match: one chat service
// client, connected once as the signed-in player and served every 100 ms, with
// the history of this run's messages. Messages are addressed by user id.
class Chat {
 public:
  static constexpr double kServiceIntervalMs = 100;
  static constexpr const char* kRegion = "EU";
  static constexpr const char* kAppVersion = "1.0";
  static constexpr const char* kLogPrefix = "Chat-VTL";

  // {channel (the other party's id), sender (or "me"), text}
  using Entry = std::array<std::string, 3>;
  // The signed-in player's session token when init runs: the relay's proof of who connects.
  using TokenSource = std::function<std::string()>;

  // nameServer: the relay's address; the client does the network work.
  Chat(engine::Loop& loop, engine::ChatClient& client, Log& log, std::string nameServer, std::string appId,
       TokenSource token);
  ~Chat();
  Chat(const Chat&) = delete;
  Chat& operator=(const Chat&) = delete;

  // First call only: connects as userId and starts serving. Later calls do nothing.
  void init(const std::string& userId);
  bool sendPrivateMessage(const std::string& target, const std::string& text);
  std::string getUserId() const { return client_.userId(); }

  void onPrivateMessage(const std::string& channel, const engine::ChatMessage& message);
  void onError(int code, const std::string& text);

  std::vector<Entry> history;
  // The chat screen replaces it to hear messages as they come; it starts as onPrivateMessage.
  std::function<void(const std::string& channel, const engine::ChatMessage& message)> privateMessageHandler;

 private:
  engine::Loop& loop_;
  engine::ChatClient& client_;
  Log& log_;
  engine::ChatSettings settings_;
  TokenSource token_;
  engine::TimerId serviceTimer_ = 0;
  bool initialised_ = false;
};

}  // namespace vantrel
