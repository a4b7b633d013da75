#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/http.hpp"
#include "engine/plugins/chat.hpp"

namespace engine {

// A chat client over the backend's HTTP relay (its address is the settings' name
// server): connects with the custom authentication "username=ID&token=TOKEN",
// sends with one request per message and, inside service(), asks for what came
// since the last look. Handlers run only inside service().
class RelayChatClient final : public ChatClient {
 public:
  static constexpr int kConnectFailed = 32755;
  static constexpr int kSendFailed = 32756;

  explicit RelayChatClient(Http& http) : http_(http) {}
  ~RelayChatClient() override { *alive_ = false; }

  bool connect(const ChatSettings& settings, const std::string& userId) override;
  void service() override;
  bool sendPrivateMessage(const std::string& target, const std::string& text) override;
  std::string userId() const override { return userId_; }
  bool isConnected() const override { return connected_; }

 private:
  struct Pending {
    bool isError = false;
    int code = 0;
    std::string channel;
    ChatMessage message;
  };
  HttpRequest call(const std::string& method, const std::string& path) const;

  Http& http_;
  std::string base_;
  std::string token_;
  std::string userId_;
  bool connected_ = false;
  bool polling_ = false;
  long long last_ = 0;
  std::deque<Pending> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
