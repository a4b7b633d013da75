/*
 * Refuses to start push notifications and answers a registration with an error event, sent through
 * the loop if this object still exists.
 */
#include "engine/plugins/push.hpp"

namespace engine {

bool UnavailablePush::start(const PushSettings&) { return false; }

void UnavailablePush::registerForNotifications() {
  std::weak_ptr<bool> alive = alive_;
  loop_.post([this, alive] {
    if (alive.expired() || !onEvent) return;
    PushEvent e;
    e.type = "remoteRegistration";
    e.isError = true;
    e.errorMessage = "push notifications not available";
    onEvent(e);
  });
}

}  // namespace engine
