#pragma once

#include <functional>
#include <string>

namespace engine {

struct ChatSettings {
  std::string nameServer;  // host:port of the service's name server
  std::string appId;
  std::string appVersion;
  std::string region;          // "EU", ...
  std::string authParameters;  // custom authentication; holds a token, never logged
  std::string logPrefix;
};

struct ChatMessage {
  std::string sender;
  std::string content;
};

// A realtime chat service client. It does its network work, and calls its
// handlers, only inside service(), which its owner calls on a timer.
class ChatClient {
 public:
  virtual ~ChatClient() = default;
  // Starts connecting to the region's front end as userId; false when it cannot start.
  virtual bool connect(const ChatSettings& settings, const std::string& userId) = 0;
  virtual void service() = 0;
  // True when sent (connected to the front end); nothing is queued otherwise.
  virtual bool sendPrivateMessage(const std::string& target, const std::string& text) = 0;
  virtual std::string userId() const = 0;
  virtual bool isConnected() const = 0;

  // Every private message, received and own; channel is the other party's id.
  std::function<void(const std::string& channel, const ChatMessage& message)> onPrivateMessage;
  std::function<void(int code, const std::string& text)> onError;
};

// Where there is no chat service: it never connects, sending answers false,
// and the first service() after a connect reports the failure.
class UnavailableChatClient final : public ChatClient {
 public:
  static constexpr int kNotAvailable = -1;

  bool connect(const ChatSettings& settings, const std::string& userId) override;
  void service() override;
  bool sendPrivateMessage(const std::string&, const std::string&) override { return false; }
  std::string userId() const override { return userId_; }
  bool isConnected() const override { return false; }

 private:
  std::string userId_;
  bool failurePending_ = false;
};

}  // namespace engine
