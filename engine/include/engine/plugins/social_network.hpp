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

// Which request() or showDialog() call an event answers; 0 for session events.
using SocialCallId = std::uint64_t;

struct SocialEvent {
  std::string type;  // "session", "request" or "dialog"
  SocialCallId callId = 0;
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
// at the last log-in, on a later loop turn; a request's or a dialog's event
// carries the id that the call returned, so concurrent calls can be told apart.
class SocialNetwork {
 public:
  using Listener = std::function<void(const SocialEvent&)>;

  virtual ~SocialNetwork() = default;
  virtual void login(const std::string& appId, Listener listener, const std::vector<std::string>& permissions) = 0;
  virtual void logout() = 0;
  // method "GET", "POST" or "DELETE"; params go to the graph as they are.
  virtual SocialCallId request(const std::string& path, const std::string& method, const Json& params) = 0;
  // name: "apprequests", "feed", ...
  virtual SocialCallId showDialog(const std::string& name, const Json& params) = 0;
};

// Where no social network exists: log-ins, requests and dialogs fail through
// their events; a log-out succeeds, there being nothing to leave.
class UnavailableSocialNetwork final : public SocialNetwork {
 public:
  explicit UnavailableSocialNetwork(Loop& loop) : loop_(loop) {}
  ~UnavailableSocialNetwork() override { *alive_ = false; }

  void login(const std::string& appId, Listener listener, const std::vector<std::string>& permissions) override;
  void logout() override;
  SocialCallId request(const std::string& path, const std::string& method, const Json& params) override;
  SocialCallId showDialog(const std::string& name, const Json& params) override;

 private:
  void send(SocialEvent event);

  SocialCallId lastCall_ = 0;

  Loop& loop_;
  Listener listener_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
