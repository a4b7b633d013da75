#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/json.hpp"

namespace engine {

struct PushEvent {
  std::string type;  // "remoteRegistration" (a device token came) or "remote" (a notification came)
  bool isError = false;
  std::string errorMessage;
  std::string token;  // remoteRegistration: the device token
  std::string name;   // remote: the notification's name
  Json custom;        // remote: its custom data
};

struct PushSettings {
  std::string appId;               // the push service's app id (where a service is started)
  std::string senderId;            // the cloud-messaging sender id (Android)
  std::vector<std::string> types;  // "badge", "sound", "alert" (Apple)
};

// Push notifications: registration for a device token and the events of
// received notifications, delivered to onEvent on loop turns.
class Push {
 public:
  virtual ~Push() = default;
  // Starts the push service where the platform needs one; false when it cannot.
  virtual bool start(const PushSettings& settings) = 0;
  // Asks for a device token (the platform may ask the user's permission);
  // answered by a "remoteRegistration" event, or by none when refused.
  virtual void registerForNotifications() = 0;

  std::function<void(const PushEvent&)> onEvent;
};

// Where there is no push service: starting fails and each registration is
// answered by an error event.
class UnavailablePush final : public Push {
 public:
  explicit UnavailablePush(Loop& loop) : loop_(loop) {}
  ~UnavailablePush() override { *alive_ = false; }
  bool start(const PushSettings& settings) override;
  void registerForNotifications() override;

 private:
  Loop& loop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
