/*
 * Gives core tests a complete set of services without a window, network or real time. The
 * constructor points the services at parts of the harness and then builds the rest in order of
 * need: configuration, log, utils, which takes the log, and finally scenes, which take the context
 * of everything before them. Tests move time with advance and read results from the captured lines
 * and the recording fakes.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game_resources.hpp"
#include "app/services.hpp"
#include "core/config.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/utils.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/testing/fake_http.hpp"
#include "engine/testing/harness.hpp"
#include "shell_fakes.hpp"

namespace vantrel::testing {

// A headless app on the virtual clock with the game's real resource folder, its
// scene library, and a service set up to the scenes, with recording popups and
// achievements.
class AppWorld {
 public:
  AppWorld()
      : harness_(options()),
        http_(harness_.loop()),
        library_(harness_.loop(), harness_.display(), harness_.app().transitions()) {
    engine::App& app = harness_.app();
    services_.loop = &app.loop();
    services_.wallClock = &app.wallClock();
    services_.files = &app.files();
    services_.http = &http_;
    services_.app = &app;
    services_.textInput = &app.textInput();
    services_.sceneLibrary = &library_;
    services_.random.seed(7);
    // A copy, so the changed environment reaches the configuration but not the app's own profile.
    engine::DeviceProfile device = app.options().device;
    device.environment = "simulator";
    services_.config = makeConfig(device, "1.0");
    services_.config["debug"] = true;
    // The sink captures this, so the object must stay where it was built.
    services_.log =
        std::make_unique<Log>(services_.config, app.loop(), [this](const std::string& l) { lines.push_back(l); });
    services_.utils = std::make_unique<Utils>(app.loop(), app.files(), *services_.log);
    services_.localStorage = std::make_shared<LocalStorage>(services_.config, app.files());
    popups = std::make_shared<FakePopups>();
    achievements = std::make_shared<FakeAchievements>();
    services_.shell.popups = popups;
    services_.shell.achievements = achievements;
    services_.scenes =
        std::make_shared<Scenes>(app.loop(), &library_, services_.utils->sceneNames, scenesContextOf(services_));
  }
  // Utils go before the log because they were built with a reference to it.
  virtual ~AppWorld() {
    // Services first: they hold timers and listeners of the app's loop.
    services_.scenes.reset();
    services_.utils.reset();
    services_.log.reset();
  }

  // Static because the constructor calls it before any member exists.
  static engine::testing::HarnessOptions options() {
    engine::testing::HarnessOptions o;
    o.software = false;
    o.resourceFolders = gameResources();
    return o;
  }

  void advance(double ms) { harness_.advance(ms); }
  Scenes& scenes() { return *services_.scenes; }
  Value& config() { return services_.config; }
  std::filesystem::path documents() const { return harness_.documents(); }

  // Declared ahead of the services, so the lines outlive the log that writes to them.
  std::vector<std::string> lines;
  std::shared_ptr<FakePopups> popups;
  std::shared_ptr<FakeAchievements> achievements;

  // The order matters: the fake network and the scene library are built from the harness's loop
  // and must be destroyed before it.
  engine::testing::Harness harness_;
  engine::testing::FakeHttp http_;
  engine::SceneLibrary library_;
  Services services_;
};

class AppFixture : public ::testing::Test, public AppWorld {};

}  // namespace vantrel::testing
