/*
 * Builds a maker of connection steps that checks at each call, not at set-up, whether the online
 * clients exist.
 */
#include "popups/lives_connection_ui.hpp"

#include "app/online_clients.hpp"
#include "app/services.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

std::function<Executor()> facebookConnectOf(Services& s, std::function<bool()> isConnected) {
  return [&s, isConnected = std::move(isConnected)]() -> Executor {
    if (s.onlineClients) return facebookConnect(isConnected, s.onlineClients->connectionUi, *s.log);
    engine::Loop& loop = *s.loop;
    return [&loop, isConnected](Deferred d, const Values&) {
      const bool linked = isConnected && isConnected();
      // Without them, an existing link still succeeds. Posting settles the result after the step
      // has returned.
      loop.post([d, linked] {
        if (linked)
          d.success();
        else
          d.fail();
      });
    };
  };
}

}  // namespace vantrel
