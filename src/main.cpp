// The game client's entry point.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/online_clients.hpp"
#include "app/services.hpp"
#include "avatar/avatar_pictures_adapter.hpp"
#include "core/config.hpp"
#include "core/display_settings.hpp"
#include "core/force_update.hpp"
#include "core/startup.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/plugins/drawn_login_dialog.hpp"
#include "engine/plugins/graph_social_network.hpp"
#include "engine/plugins/local_ads.hpp"
#include "engine/plugins/local_analytics.hpp"
#include "engine/plugins/local_push.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/testing/script_driver.hpp"
#include "model/achievements_manager.hpp"
#include "model/player.hpp"
#include "online/ab_tester.hpp"
#include "online/ads_manager.hpp"
#include "online/analytics.hpp"
#include "online/fake_api.hpp"
#include "online/fb_manager.hpp"
#include "online/notifications_manager.hpp"
#include "online/server_api.hpp"
#include "online/test_server_api.hpp"
#include "online/timezones.hpp"
#include "popups/achievement_notification.hpp"
#include "popups/popup_classes.hpp"
#include "scenes/scene_factories.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/splash_screen_popup.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "1.0";

// The backend client as start-up reaches it.
class ServerApiBackend final : public vantrel::BackendHooks {
 public:
  explicit ServerApiBackend(vantrel::ServerAPI& api) : api_(api) {}
  void setUserId(const std::string& objectId) override { api_.userId = objectId; }
  vantrel::Executor checkToken(const std::string& sessionToken, const std::string& objectId) override {
    return api_.checkToken(sessionToken, objectId);
  }
  void promiseRequest(vantrel::Deferred deferred, const std::string& name, const vantrel::Value& payload) override {
    api_.promiseRequest(std::move(deferred), name, payload);
  }

 private:
  vantrel::ServerAPI& api_;
};

// The achievements' banner as their queue sees it.
class NotificationBanner final : public vantrel::AchievementBanner {
 public:
  explicit NotificationBanner(std::shared_ptr<vantrel::AchievementNotification> banner) : banner_(std::move(banner)) {}
  void disappear() override { banner_->disappear(); }

 private:
  std::shared_ptr<vantrel::AchievementNotification> banner_;
};

std::shared_ptr<vantrel::AchievementBanner> showBanner(vantrel::Services& s, const vantrel::Value& data,
                                                       std::function<void()> onEnd) {
  if (!s.app || !s.screens) return nullptr;
  auto banner =
      vantrel::AchievementNotification::create(vantrel::popupContextOf(s), s.scenes.get(), data, std::move(onEnd));
  if (!banner) return nullptr;
  return std::make_shared<NotificationBanner>(std::move(banner));
}

struct Options {
  std::string device = "iphone5";
  std::string profile = "player1";
  std::string server;               // the backend's origin, "http://HOST:PORT"
  std::vector<fs::path> resources;  // in lookup order
  fs::path documents;
  fs::path temporary;
  bool headless = false;
  bool realClock = false;
  std::string script;  // "-": standard input
};

fs::path xdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : ".") / fallback;
}

void usage() {
  std::printf(
      "usage: vantrel [--device NAME] [--profile NAME] [--server http://HOST:PORT] [--resources DIR]...\n"
      "       [--documents DIR] [--temporary DIR]\n"
      "       [--headless --script FILE|- [--real-clock]]\n"
      "--resources may be given more than once: a file is read from the first folder that has it\n"
      "devices:");
  for (const auto& p : engine::deviceProfiles()) std::printf(" %s", p.name.c_str());
  std::printf("\n");
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--device" && value(v))
      o.device = v;
    else if (arg == "--profile" && value(v))
      o.profile = v;
    else if (arg == "--server" && value(v) && vantrel::serverOrigin(v))
      o.server = v;
    else if (arg == "--resources" && value(v))
      o.resources.emplace_back(v);
    else if (arg == "--documents" && value(v))
      o.documents = v;
    else if (arg == "--temporary" && value(v))
      o.temporary = v;
    else if (arg == "--headless")
      o.headless = true;
    else if (arg == "--real-clock")
      o.realClock = true;
    else if (arg == "--script" && value(v))
      o.script = v;
    else
      return false;
  }
  // Headless runs need a script to drive them, and a script needs a headless run.
  if (o.headless != !o.script.empty()) return false;
  // A profile name becomes a folder name: keep it to one plain component.
  if (o.profile.empty() || o.profile.find('/') != std::string::npos || o.profile == "." || o.profile == "..")
    return false;
  // The build's rasterised art over the source tree's res/.
  if (o.resources.empty()) o.resources = {VANTREL_ART_DIR, VANTREL_RESOURCE_DIR};
  if (o.documents.empty())
    o.documents = xdgFolder("XDG_DATA_HOME", ".local/share") / "vantrel" / o.profile / "documents";
  if (o.temporary.empty()) o.temporary = xdgFolder("XDG_CACHE_HOME", ".cache") / "vantrel" / o.profile;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  const auto device = engine::findDeviceProfile(options.device);
  if (!device) {
    usage();
    return 2;
  }
  std::error_code ec;
  fs::create_directories(options.documents, ec);
  fs::create_directories(options.temporary, ec);

  engine::AppOptions app;
  app.device = *device;
  app.settings = vantrel::applicationSettings(*device);
  app.resourceFolders = engine::ResourceFolders(options.resources);
  app.documentsDir = options.documents;
  app.temporaryDir = options.temporary;
  app.title = "Vantrel (" + options.profile + ")";
  if (options.headless) {
    app.renderer = engine::RendererKind::Software;
    app.virtualClock = !options.realClock;
    app.renderEveryFrame = false;
  }
  std::ifstream scriptFile;
  if (options.headless && options.script != "-") {
    scriptFile.open(options.script);
    if (!scriptFile) {
      std::fprintf(stderr, "cannot read the script %s\n", options.script.c_str());
      return 2;
    }
  }
  engine::App engineApp(app);
  // The desktop's push service grants a device token kept in the documents folder.
  engine::LocalPush push(engineApp.loop(), engineApp.files());
  // The desktop's social network is the local backend's stand-in, signed in through an engine-drawn dialog.
  engine::DrawnLoginDialog socialLogin(engineApp);
  std::unique_ptr<engine::GraphSocialNetwork> socialNetwork;
  // The offline backend's answers, drawn once with the backend client.
  std::unique_ptr<vantrel::FakeAPI> fAPI;
  // The desktop's ads: the game's own interstitial, drawn by the engine.
  engine::LocalAds ads(engineApp);
  // The desktop's analytics service: events as JSON lines of a documents file.
  engine::LocalAnalytics analytics(engineApp.files());

  vantrel::Services services;
  services.loop = &engineApp.loop();
  services.wallClock = &engineApp.wallClock();
  services.files = &engineApp.files();
  services.http = &engineApp.http();
  services.app = &engineApp;
  services.textInput = &engineApp.textInput();
  services.audio = &engineApp.audio();
  services.native = &engineApp.native();
  // The scenes hold the services they were handed: they go first.
  engine::SceneLibrary sceneLibrary(engineApp.loop(), engineApp.display(), engineApp.transitions());
  services.sceneLibrary = &sceneLibrary;
  // Made after the log it reports to, so it leaves first.
  std::unique_ptr<vantrel::AnalyticsErrorReporter> analyticsReporter;
  // The home screen registers through it after each refresh.
  std::unique_ptr<vantrel::NotificationsManager> notificationsManager;
  // Made with the screens, which initialise it and show its ads.
  std::unique_ptr<vantrel::AdsManager> adsManager;
  // The A/B-testing client: lookups work from start-up on, init comes from the home screen.
  std::unique_ptr<vantrel::ABTester> abTester;
  // The web service and promotions, the request queue, the chat and the stories: made
  // once the player and the popups exist, handed to the screens through the set.
  std::unique_ptr<vantrel::OnlineClients> onlineClients;

  vantrel::StartupOptions startupOptions;
  startupOptions.device = *device;
  startupOptions.version = kVersion;
  startupOptions.server = options.server;
  startupOptions.push = &push;
  // The backend client's errors go to the message popup.
  vantrel::MessageErrorPresenter errorPresenter(services.shell, engineApp.loop());
  vantrel::LoadingOverlayCloser loadingCloser(services.shell);
  // The player's loading step builds the backend client and the social client with it.
  // The steps build into the whole app's set (start-up hands them the shell's part of it).
  vantrel::Services& s = services;
  startupOptions.steps.player = [&s, &errorPresenter, &loadingCloser, &socialNetwork, &socialLogin,
                                 &fAPI](vantrel::CoreServices&) {
    s.serverAPI = std::make_shared<vantrel::ServerAPI>(
        vantrel::ServerApiContext{*s.loop, *s.http, s.config, s.files, s.random, *s.log, s.shell,
                                  [&s] { vantrel::forceUpdate(vantrel::forceUpdateContextOf(s)); }});
    s.serverAPI->hooks.errors = &errorPresenter;
    s.serverAPI->hooks.loading = &loadingCloser;
    fAPI = std::make_unique<vantrel::FakeAPI>(*s.files, s.random, s.wallClock->now());
    s.serverAPI->hooks.fakeAnswers = fAPI.get();
    s.serverAPI->init();
    socialNetwork = std::make_unique<engine::GraphSocialNetwork>(*s.loop, *s.http,
                                                                 vantrel::FBManager::graphUrl(s.config), socialLogin);
    auto social =
        std::make_shared<vantrel::FBManager>(*socialNetwork, *s.loop, s.config, *s.log, [&s](const std::string& key) {
          if (!s.texts) return key;
          return s.texts->find(key).value_or(key);
        });
    // Reads its save file, answers lost sessions and starts the lives countdown.
    s.shell.player = std::make_shared<vantrel::Player>(
        vantrel::PlayerServices{.loop = *s.loop,
                                .clock = *s.wallClock,
                                .files = *s.files,
                                .config = s.config,
                                .log = *s.log,
                                .random = s.random,
                                .downloads = *s.downloads,
                                .texts = s.texts,
                                .backend = s.serverAPI.get(),
                                .settings = s.localStorage.get(),
                                .scenes = s.scenes.get(),
                                .social = social,
                                .forceUpdate = [&s] { vantrel::forceUpdate(vantrel::forceUpdateContextOf(s)); }});
    s.shell.backend = std::make_shared<ServerApiBackend>(*s.serverAPI);
  };
  startupOptions.steps.abTester = [&abTester, &services](vantrel::CoreServices& s) {
    abTester = std::make_unique<vantrel::ABTester>(*s.loop, *s.http, *s.files, s.config, *s.log, *s.wallClock,
                                                   vantrel::systemZoneName);
    services.abTester = abTester.get();
  };
  // The layout store, which the popups and the splash draw from, and the avatar pictures:
  // the avatar widget draws codes through the run's rendered-copy cache.
  startupOptions.steps.screens = [&s](vantrel::CoreServices&) {
    s.screens = std::make_shared<vantrel::Screens>(*s.files, s.config, *s.log, s.random);
    s.screens->create();
    s.avatarPictures = vantrel::makeAvatarPictures(*s.app, *s.log);
  };
  startupOptions.steps.scenes = [&s, &analytics, &ads, &adsManager](vantrel::CoreServices&) {
    adsManager = std::make_unique<vantrel::AdsManager>(ads, s.config, *s.log);
    s.adsManager = adsManager.get();
    s.roundEndAds = adsManager.get();
    vantrel::installScenes(s, analytics);
  };
  startupOptions.steps.analytics = [&analytics, &analyticsReporter](vantrel::CoreServices& s) {
    const vantrel::Value& deviceId = vantrel::field(s.config, "deviceId");
    analyticsReporter =
        vantrel::initAnalytics(analytics, s.config, *s.log, deviceId.is_string() ? deviceId.get<std::string>() : "");
  };
  startupOptions.steps.achievements = [&s](vantrel::CoreServices&) {
    s.shell.achievements =
        std::make_shared<vantrel::AchievementsManager>(*s.loop, *s.files, *s.wallClock, *s.log, s.scenes.get(),
                                                       [&s](const vantrel::Value& data, std::function<void()> onEnd) {
                                                         return showBanner(s, data, std::move(onEnd));
                                                       });
  };
  startupOptions.steps.pushRegistration = [&s, &push, &notificationsManager](vantrel::CoreServices&) {
    notificationsManager = std::make_unique<vantrel::NotificationsManager>(
        push, *s.loop, *s.files, s.config, *s.log,
        [&s](const std::string& token, vantrel::NotificationsManager::Answer answer) {
          // The player's registration: the device with the signed-in user's id.
          const auto player = std::dynamic_pointer_cast<vantrel::Player>(s.shell.player);
          const std::string userId =
              player && player->profile && player->profile->objectId ? *player->profile->objectId : "";
          if (s.serverAPI) s.serverAPI->registerNotifications(token, userId, std::move(answer));
        });
    s.notifications = notificationsManager.get();
  };
  startupOptions.steps.backendSelfTest = [&s](vantrel::CoreServices&) {
    if (s.serverAPI) vantrel::testServerAPI(*s.loop, *s.serverAPI, s.config, *s.log);
  };
  startupOptions.steps.popupManager = [&s, &onlineClients](vantrel::CoreServices&) {
    vantrel::installPopups(s);
    onlineClients = std::make_unique<vantrel::OnlineClients>(s);
  };
  startupOptions.steps.splash = [&s](vantrel::CoreServices&) { vantrel::installSplashScreen(s); };
  vantrel::Startup startup(services, std::move(startupOptions));
  startup.run();
  if (options.headless) {
    std::istream& script = options.script == "-" ? std::cin : scriptFile;
    engineApp.loop().emitSystem("applicationStart");
    const int status = engine::testing::ScriptDriver(engineApp, &engineApp.textInput()).run(script, std::cerr);
    engineApp.loop().emitSystem("applicationExit");
    return status;
  }
  return engineApp.run();
}
