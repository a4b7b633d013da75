#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/json.hpp"

namespace engine {

struct SocialEvent {
  std::string type;   // "session", "request" or "dialog"
  std::string phase;  // for a session: "login" or "logout"
  bool isError = false;
  std::string errorMessage;
  std::string token;            // access token of a log-in; a secret, never logged
  std::int64_t expiration = 0;  // the token's expiry, seconds since the epoch
  // A request's graph answer as JSON text; a dialog's result text. Absent when none came.
  std::optional<std::string> response;
};

// The social network's client: log-in with permissions, graph requests and
// dialogs. Every event, whatever call caused it, goes to the listener given
// at the last log-in, on a later loop turn.
class SocialNetwork {
 public:
  using Listener = std::function<void(const SocialEvent&)>;

  virtual ~SocialNetwork() = default;
  virtual void login(const std::string& appId, Listener listener, const std::vector<std::string>& permissions) = 0;
  virtual void logout() = 0;
  // method "GET", "POST" or "DELETE"; params go to the graph as they are.
  virtual void request(const std::string& path, const std::string& method, const Json& params) = 0;
  // name: "apprequests", "feed", ...
  virtual void showDialog(const std::string& name, const Json& params) = 0;
};

// Where no social network exists: log-ins, requests and dialogs fail through
// their events; a log-out succeeds, there being nothing to leave.
class UnavailableSocialNetwork final : public SocialNetwork {
 public:
  explicit UnavailableSocialNetwork(Loop& loop) : loop_(loop) {}
  ~UnavailableSocialNetwork() override { *alive_ = false; }

  void login(const std::string& appId, Listener listener, const std::vector<std::string>& permissions) override;
  void logout() override;
  void request(const std::string& path, const std::string& method, const Json& params) override;
  void showDialog(const std::string& name, const Json& params) override;

 private:
  void send(SocialEvent event);

  Loop& loop_;
  Listener listener_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
