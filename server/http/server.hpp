#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "functions/function_registry.hpp"
#include "store/store.hpp"
#include "util/clock.hpp"
#include "util/settings.hpp"

namespace httplib {
class Server;
}

namespace backend {

class Router;
class Outbox;
class PasswordHasher;
class RateLimiter;
struct Services;
namespace social {
class SocialService;
}

// The HTTP front: owns the routes and the services, serves on a pool of workers.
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
  FunctionRegistry functions_;
  std::unique_ptr<social::SocialService> social_;  // the social network stand-in, whose tokens sign in
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<RateLimiter> resetsPerAddress_, resetsPerClient_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  std::string filesPrefix_;
  std::filesystem::path filesFolder_;
  int port_ = -1;
};

}  // namespace backend
