#pragma once

#include <memory>
#include <string>

#include "engine/core/loop.hpp"
#include "engine/io/files.hpp"
#include "engine/plugins/push.hpp"

namespace engine {

// The push service of the desktop: it grants every registration a device token,
// made once per documents folder and kept there, so a client registers as the same
// device from run to run. Notifications come only through deliver().
class LocalPush final : public Push {
 public:
  static constexpr const char* kTokenFile = "push_device_token";

  LocalPush(Loop& loop, const Files& files) : loop_(loop), files_(files) {}
  ~LocalPush() override { *alive_ = false; }

  bool start(const PushSettings&) override { return true; }
  // A "remoteRegistration" event with the device token, on a later turn.
  void registerForNotifications() override;
  // A received notification ("remote"), on a later turn.
  void deliver(const std::string& name, const Json& custom);

  // The device token, made on first use; empty when the documents folder cannot keep it.
  std::string deviceToken();

 private:
  void post(PushEvent event);

  Loop& loop_;
  const Files& files_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
