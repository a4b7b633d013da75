#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "functions/function_registry.hpp"
#include "store/store.hpp"
#include "util/clock.hpp"
#include "util/settings.hpp"

namespace backend {

class ConnectionLoop;
class Router;
class Outbox;
class PasswordHasher;
class RateLimiter;
class StaticFiles;
struct Services;
namespace standins {
class StandIns;
}
namespace social {
class SocialService;
}

// The HTTP front: owns the routes and the services; one thread waits on the connections and
// a pool of workers handles whole requests.
class Server {
 public:
  Server(Settings settings, std::shared_ptr<Store> store, std::shared_ptr<Clock> clock);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Register cloud functions before start().
  FunctionRegistry& functions() { return functions_; }
  // Serves the files of `folder` under `urlPrefix` (such as "/files"); call before start().
  void mountFiles(const std::string& urlPrefix, const std::filesystem::path& folder);
  // The clock of the connections' deadlines (a steady clock unless set); call before start().
  void setConnectionClock(std::shared_ptr<const Clock> clock) { connectionClock_ = std::move(clock); }

  // Binds and starts serving on a background thread; the bound port, or -1 on failure.
  int start();
  void stop();
  // Blocks until the server stops.
  void wait();
  int port() const { return port_; }
  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  std::shared_ptr<Store> store_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<const Clock> connectionClock_;
  FunctionRegistry functions_;
  std::unique_ptr<standins::StandIns> standIns_;   // the outside services the game reaches
  std::unique_ptr<social::SocialService> social_;  // the social network stand-in, whose tokens sign in
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<RateLimiter> resetsPerAddress_, resetsPerClient_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<StaticFiles> files_;
  std::unique_ptr<ConnectionLoop> loop_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace backend
