/*
 * Plays a push service inside the app: registering answers with a locally made device token, and
 * deliver() turns a name and data into a remote notification. Both reach onEvent through the loop.
 */
#include "engine/plugins/local_push.hpp"

#include <random>

namespace engine {

std::string LocalPush::deviceToken() {
  // A token kept earlier wins, so the app gets the same one on each start.
  if (auto kept = files_.read(kTokenFile, Folder::Documents); kept && !kept->empty()) return *kept;
  // 32 bytes in hexadecimal, the shape of an Apple device token.
  std::random_device device;
  std::mt19937_64 random(device());
  static const char* const kHex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 64; ++i) token += kHex[random() % 16];
  // An unsaved token is given up: the empty string makes registerForNotifications() report an
  // error.
  return files_.write(kTokenFile, token, Folder::Documents) ? token : std::string();
}

void LocalPush::post(PushEvent event) {
  std::weak_ptr<bool> alive = alive_;
  loop_.post([this, alive, event = std::move(event)] {
    if (!alive.expired() && onEvent) onEvent(event);
  });
}

void LocalPush::registerForNotifications() {
  PushEvent e;
  e.type = "remoteRegistration";
  e.token = deviceToken();
  if (e.token.empty()) {
    e.isError = true;
    e.errorMessage = "the device token could not be kept";
  }
  post(std::move(e));
}

void LocalPush::deliver(const std::string& name, const Json& custom) {
  PushEvent e;
  e.type = "remote";
  e.name = name;
  e.custom = custom;
  post(std::move(e));
}

}  // namespace engine
