#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/io/files.hpp"
#include "engine/plugins/push.hpp"

namespace vantrel {

class Log;

// Push registration: asks the platform for a device token and records the device as
// an installation on the backend (created, or updated when the backend knows the
// token), keeping {installation_id, device_token} in "notification_cookie.json".
// Received notifications are only logged: the next player state brings the news.
class NotificationsManager {
 public:
  static constexpr double kRegistrationTimeoutMs = 30000;
  static constexpr const char* kCookieFile = "notification_cookie.json";

  // The backend's answer record: {response {objectId}} or {error, code}.
  using Answer = std::function<void(const Value& answer)>;
  // The player's registerNotifications: the token with the signed-in user's id to the backend.
  using RegisterDevice = std::function<void(const std::string& deviceToken, Answer answer)>;

  // Listens to the push service's events from now on; everything handed in must outlive it.
  NotificationsManager(engine::Push& push, engine::Loop& loop, const engine::Files& files, const Value& config,
                       Log& log, RegisterDevice registerDevice);
  ~NotificationsManager();
  NotificationsManager(const NotificationsManager&) = delete;
  NotificationsManager& operator=(const NotificationsManager&) = delete;

  // Apple: asks for a token, waiting at most kRegistrationTimeoutMs. Android: registers
  // the token already received, if any.
  void registerDevice();
  void createInstallation(const std::string& token);
  // Reads the kept file and leaves the backend installation alone.
  void removeInstallation();

  bool waitingForToken() const { return notifTimer_ != 0; }
  const std::optional<std::string>& deviceToken() const { return deviceToken_; }

 private:
  void onEvent(const engine::PushEvent& event);
  void cancelTimer();

  engine::Push& push_;
  engine::Loop& loop_;
  const engine::Files& files_;
  const Value& config_;
  Log& log_;
  RegisterDevice registerDevice_;
  engine::TimerId notifTimer_ = 0;
  std::optional<std::string> deviceToken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
