#pragma once

#include <functional>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/core/signal.hpp"
#include "engine/display/device.hpp"

namespace engine {
class Push;
}

namespace vantrel {

class Log;
struct CoreServices;

// The loader steps that build services of later folders (the composition root
// that makes them holds the whole app's set). An empty step leaves the start-up's
// own minimal view of that service (core/startup_views.hpp).
struct StartupSteps {
  std::function<void(CoreServices&)> screens;  // the layout store
  std::function<void(CoreServices&)> abTester;
  std::function<void(CoreServices&)> scenes;           // the scene factories, once scene navigation exists
  std::function<void(CoreServices&)> player;           // with the backend client and the social client
  std::function<void(CoreServices&)> backendSelfTest;  // only with config debug and tests.runTests
  std::function<void(CoreServices&)> analytics;        // sets the log's reporter and config userID
  std::function<void(CoreServices&)> achievements;
  std::function<void(CoreServices&)> popupManager;
  std::function<void(CoreServices&)> matchCreation;
  std::function<void(CoreServices&)> pushRegistration;
  std::function<void(CoreServices&)> splash;
};

struct StartupOptions {
  engine::DeviceProfile device;
  std::string version = "1.0";
  std::string server;                  // the backend's origin; empty: config `server`, else the built-in addresses
  Value launchArgs = Value::object();  // only `notification` is looked at
  engine::Push* push = nullptr;        // the push service where the platform has one
  StartupSteps steps;
};

// The program's entry: builds every app-wide service in its fixed order, wires the
// lifecycle and unhandled-error events, shows the splash and picks the first scene.
// The set must hold the engine pieces (loop, files, app, scene library, audio,
// native) before run(); start-up is a composition root: it reads the set and hands
// each object it builds what that object uses.
class Startup {
 public:
  Startup(CoreServices& services, StartupOptions options);
  ~Startup();
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

  // main: seed, loader, listeners, splash, reconnect decision, letterbox bars.
  void run();
  // Builds the services in their fixed order; once.
  void loadLibraries();

  // The push handler given to the push service.
  static void didReceiveRemoteNotification(Log& log, const Value& notification, const Value& data);

 private:
  void onSystemEvent(const std::string& type);

  CoreServices& services_;
  StartupOptions options_;
  engine::ListenerId systemListener_ = 0;
  engine::ListenerId errorListener_ = 0;
  bool loaded_ = false;
};

// The first-scene decision, as a promise executor; it resolves on every path.
// First match wins (config alwaysTuto skips the first three): a session file opens
// "home" once the token is checked ("menu" when it is not); a social-network player
// logs in again in the background ("home", or "menu" on any failure); the tutorial
// marker opens "menu"; anyone else gets "tutorial" at step 1. A session file that
// does not decode or lacks objectId or sessionToken counts as absent and is removed.
Executor reconnectDecision(CoreServices& services);

}  // namespace vantrel
