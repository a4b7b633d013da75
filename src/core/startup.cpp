/*
 * Builds the service set in a fixed order, listens to the loop's system and error events and
 * decides which scene opens first. run() calls loadLibraries() before it adds listeners, because
 * their handlers use the services built there. For the player, backend, achievements, popups and
 * splash, the optional step runs first and a minimal view fills the hook only if it is still
 * empty. The decision is a promise: its executor switches the scene and resolves, and the
 * resolution hides the splash. Many callbacks hold the set by reference, so it must outlive them.
 */
#include "core/startup.hpp"

#include <cstdio>

#include "core/collections.hpp"
#include "core/config.hpp"
#include "core/core_services.hpp"
#include "core/dictionary.hpp"
#include "core/downloads.hpp"
#include "core/event_manager.hpp"
#include "core/file_utils.hpp"
#include "core/font_distributor.hpp"
#include "core/keys_manager.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/sounds.hpp"
#include "core/startup_views.hpp"
#include "core/utils.hpp"
#include "engine/app.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/io/json.hpp"
#include "engine/media/audio.hpp"
#include "engine/native/native.hpp"
#include "engine/plugins/push.hpp"

namespace vantrel {

namespace {

constexpr double kSimulatorVolume = 0.12;

// Calling an empty std::function throws, so this check is what makes an unset step a no-op.
void runStep(const std::function<void(CoreServices&)>& step, CoreServices& s) {
  if (step) step(s);
}

std::string cookiePath(const Value& config) {
  const Value& path = field(field(config, "player"), "cookiePath");
  return path.is_string() ? path.get<std::string>() : "connection_cookie.json";
}

// Both texts are non-empty in a session that readSession returns; callers need not check them
// again.
struct Session {
  std::string objectId;
  std::string sessionToken;
};

bool nonEmptyText(const Value& v) { return v.is_string() && !v.get_ref<const std::string&>().empty(); }

// The saved session; a file that is there but unusable is removed and counts as none.
std::optional<Session> readSession(const CoreServices& s) {
  const std::string name = cookiePath(s.config);
  const auto text = s.files->read(name, engine::Folder::Documents);
  if (!text) return std::nullopt;
  // Text that does not decode becomes null, fails the object check below and so takes the same
  // removal path as a record without ids. For example, {"objectId":"a","sessionToken":""} is
  // removed too, because the token is empty.
  const Value record = engine::parseJson(*text).value_or(Value());
  if (record.is_object() && nonEmptyText(field(record, "objectId")) && nonEmptyText(field(record, "sessionToken"))) {
    return Session{record["objectId"].get<std::string>(), record["sessionToken"].get<std::string>()};
  }
  s.log->write("MAIN", "The saved session is unusable: removed", 3);
  removeFile(*s.files, name);
  return std::nullopt;
}

// The default effect 0 means no transition, whereas passing null selects "slideLeft"; the two are
// not interchangeable.
bool switchTo(Scenes& scenes, const std::string& name, const Value& effect = 0, const Value& params = nullptr) {
  return scenes.switchScene(name, effect, params);
}

// Two stages: the social log-in yields credentials, then the backend request uses them. The caller
// does not wait for either, so the scene switch here happens on its own, after the first-scene
// decision has already resolved. Needs the player and backend hooks to be set.
void socialReconnect(CoreServices& s) {
  Promise login(*s.loop, s.shell.player->facebookLogin());
  login
      .and_then(
          [&s](Deferred deferred, const Values& values) {
            const Value credentials = values.empty() ? Value::object() : values[0];
            const bool viaSocialNetwork = values.size() > 1 && truthy(values[1]);
            // Passing the stage's own deferred on lets the request end it, which selects the
            // success or failure handler of the next stage. Log-in values [credentials, true] send
            // "facebook_connect"; [credentials] alone sends "connect".
            s.shell.backend->promiseRequest(deferred, viaSocialNetwork ? "facebook_connect" : "connect", credentials);
          },
          [&s](Deferred, const Values&) { switchTo(*s.scenes, "menu"); })
      .and_then(
          [&s](Deferred, const Values&) {
            PlayerHooks& player = *s.shell.player;
            player.setFacebookConnected(true);
            player.setUseFacebookPicture(true);
            // Null asks for the default slide here, while the switches to "menu" use none.
            switchTo(*s.scenes, "home", nullptr);
          },
          [&s](Deferred, const Values&) { switchTo(*s.scenes, "menu"); });
}

}  // namespace

// The executor only refers to the set, and the hooks are read when it runs, so player and backend
// must be filled by then.
Executor reconnectDecision(CoreServices& s) {
  return [&s](Deferred decision, const Values&) {
    if (!truthy(field(s.config, "alwaysTuto"))) {
      if (const auto session = readSession(s)) {
        s.log->write("MAIN", "Reconnecting player");
        s.shell.player->setObjectId(session->objectId);
        s.shell.backend->setUserId(session->objectId);
        // This is the one path that leaves the decision open: it resolves when the token check
        // ends, so the splash covers the wait. Both handlers call success(), since a refused token
        // is still an answer to which scene comes first. They copy the deferred because they run
        // after this function has returned.
        Promise check(*s.loop, s.shell.backend->checkToken(session->sessionToken, session->objectId));
        check.and_then(
            [&s, decision](Deferred, const Values&) {
              // Effect 0 means none, but time 0 does not mean instant: like null, it selects
              // config sceneTransitionTime.
              s.scenes->switchScene("home", 0, nullptr, 0);
              decision.success();
            },
            [&s, decision](Deferred, const Values&) {
              switchTo(*s.scenes, "menu");
              decision.success();
            });
        return;
      }
      if (s.shell.player->isFacebookConnected()) {
        socialReconnect(s);
        decision.success();  // the splash goes while the log-in runs
        return;
      }
      // Only the marker's existence counts; its content is not read.
      if (s.files->exists("tuto_check", engine::Folder::Documents)) {
        switchTo(*s.scenes, "menu");
        decision.success();
        return;
      }
    }
    // The tutorial path hides the splash before it switches. The hide that follows the resolved
    // decision then finds it already hidden and does nothing.
    if (s.shell.splash) s.shell.splash->hide();
    switchTo(*s.scenes, "tutorial", 0, Value{{"stepTuto", 1}});
    decision.success();
  };
}

Startup::Startup(CoreServices& services, StartupOptions options) : services_(services), options_(std::move(options)) {}

// Both listeners capture this, so they must leave the loop before the object goes. An id of 0
// means run() never added that listener.
Startup::~Startup() {
  if (services_.loop) {
    if (systemListener_) services_.loop->systemEvents.remove(systemListener_);
    if (errorListener_) services_.loop->unhandledError.remove(errorListener_);
  }
}

void Startup::didReceiveRemoteNotification(Log& log, const Value& notification, const Value& data) {
  log.write("NOTIFICATION", "Received notification " + notification.dump() + " - " + data.dump());
}

void Startup::loadLibraries() {
  // A second call must not rebuild anything: it would replace objects that others hold by
  // reference, such as the log used by the sounds.
  if (loaded_) return;
  loaded_ = true;
  CoreServices& s = services_;
  const StartupSteps& steps = options_.steps;

  // 1. The expression evaluator, 3. JSON, 5. the enumerations and error codes, 6.
  // internetFail, 8. the class helper and 20. Promise are plain code: nothing to build.

  // 2. The category cache keeps one folder per category.
  if (!std::filesystem::is_directory(s.files->folder(engine::Folder::Documents) / "playlists")) {
    s.files->createFolder("playlists", engine::Folder::Documents);
  }
  // 7. Config with its per-device keys (the logger below reads it by reference).
  s.config = makeConfig(options_.device, options_.version);
  // 9.
  if (!s.log) s.log = std::make_unique<Log>(s.config, *s.loop);
  // 4. The effects load 10 ms from now; they report through the log, so they come after it.
  s.sounds = std::make_shared<Sounds>(*s.loop, s.audio, *s.files, *s.log);
  // 10. Utilities, with the scene registry, and the downloads.
  s.utils = std::make_unique<Utils>(*s.loop, *s.files, *s.log);
  // Without an HTTP client there is no downloads object, so s.downloads can stay null after
  // start-up.
  if (s.http) s.downloads = std::make_unique<Downloads>(*s.loop, *s.http, *s.files, s.config, *s.log, s.random);
  // 11. "build.json" overrides; logged after the merge so that the keys it brings are masked.
  const auto build = loadJSON(*s.files, "build.json", engine::Folder::Resource);
  // The merge changes s.config in place, so the log, which refers to it, sees the new keys at
  // once. A file that is missing or holds something other than an object, such as an array,
  // changes nothing and is logged as "false".
  if (build && build->is_object()) extend(s.config, *build);
  s.log->write("GAME", build && build->is_object() ? build->dump() : "false", 1);
  // The one backend address the player chose (option, else setting) wins over the built-in ones.
  if (!options_.server.empty() || field(s.config, "server").is_string()) {
    // This follows the merge, so a `server` key from "build.json" counts as the setting. With
    // neither an option nor a text setting, the whole block is skipped and nothing is logged.
    if (applyServerAddress(s.config, options_.server)) {
      s.log->write("GAME", "Backend at " + s.config["server"].get<std::string>(), 1);
    } else {
      s.log->write("GAME", "The backend address is not of the form http://HOST:PORT: the built-in one is used", 3);
    }
  }
  // 12, 13.
  runStep(steps.screens, s);
  runStep(steps.abTester, s);
  // 14. Defaults from the merged config.
  s.localStorage = std::make_shared<LocalStorage>(s.config, *s.files);
  // 15.
  s.scenes = std::make_shared<Scenes>(*s.loop, s.sceneLibrary, s.utils->sceneNames, scenesContextOf(s));
  // The display is looked up when a scene is built, not here, so s.app must be set by the first
  // visit to a name that has no factory.
  s.scenes->setFallbackFactory(
      [&s](const std::string& name) { return std::make_unique<NameScene>(name, s.app->display()); });
  runStep(steps.scenes, s);
  // 16.
  s.eventManager = std::make_shared<EventManager>(s.random);
  // 17. The player, with the backend client it initialises.
  runStep(steps.player, s);
  // The dictionary below asks the player for its language without a null check, so this hook has
  // to be filled before it.
  if (!s.shell.player) s.shell.player = std::make_shared<StartupPlayer>(*s.loop, *s.files, s.config);
  if (!s.shell.backend) s.shell.backend = std::make_shared<StartupBackend>(*s.loop, *s.log);
  // 18. Texts in the player's language.
  s.words = std::make_shared<Dictionary>(*s.files, s.config, s.shell.player->lang());
  // A plain pointer into the object owned by s.words; replacing the dictionary means setting this
  // again.
  s.texts = s.words.get();
  s.log->write("ALLO", "Texts loaded for the language " + s.words->language());
  // 19.
  s.fd = std::make_shared<FontDistributor>(options_.device.model, s.config);
  if (s.app) FontDistributor::installFonts(s.app->display().fonts());
  // 21.
  if (truthy(field(s.config, "debug")) && truthy(field(field(s.config, "tests"), "runTests"))) {
    // Needs both config flags. The player and backend hooks are already filled here, by a step or
    // by the minimal views.
    runStep(steps.backendSelfTest, s);
  }
  // 23 to 25.
  runStep(steps.analytics, s);
  runStep(steps.achievements, s);
  if (!s.shell.achievements) s.shell.achievements = std::make_shared<StartupAchievements>();
  runStep(steps.popupManager, s);
  if (!s.shell.popups) s.shell.popups = std::make_shared<StartupPopups>(*s.log);
  // 27.
  s.keysManager = std::make_shared<KeysManager>(*s.loop, s.config, *s.log, s.shell, s.scenes.get());
  // 28.
  runStep(steps.matchCreation, s);
}

// Uses the storage, player, log and event manager without null checks, which holds because
// loadLibraries() has built them before the listener is added.
void Startup::onSystemEvent(const std::string& type) {
  CoreServices& s = services_;
  if (type == "applicationStart") {
    s.localStorage->add("numberOfAppLaunches", 1);
    s.shell.player->setApplicationStarted(true);
    s.localStorage->setKey("serverVersion", field(s.config, "serverVersion"));
  } else if (type == "applicationResume") {
    s.log->write("MAIN", "App resume " + Value{{"type", type}}.dump());
  }
  // Fired last, so a "system" listener that reads the storage on "applicationStart" finds the new
  // launch already counted. Types without a branch above are passed on too.
  s.eventManager->fire("system", {Value{{"type", type}}});
}

// Seeding comes before loadLibraries(), which hands s.random to the downloads and the event
// manager. Without a wall clock the generator keeps the state the caller gave it, which makes a
// run repeatable.
void Startup::run() {
  CoreServices& s = services_;
  // 1.
  if (s.wallClock) s.random.seed(static_cast<std::uint64_t>(s.wallClock->now()));
  // 2.
  loadLibraries();
  // 4. The Android push service.
  if (truthy(field(s.config, "android")) && options_.push) {
    // Only the exact text "prod" selects the production id; another value, or none, selects "dev".
    const bool prod = field(s.config, "parseServer") == "prod";
    engine::PushSettings push;
    const Value& ids = field(s.config, "pushAppIds");
    const Value& appId = field(ids, prod ? "prod" : "dev");
    push.appId = appId.is_string() ? appId.get<std::string>() : "";
    const Value& sender = field(s.config, "gcm_id");
    push.senderId = sender.is_string() ? sender.get<std::string>() : "";
    // Set before start() so that an event arriving during it already has a handler. The handler
    // holds the log by reference, so the log must outlive its use by the push service. Events of a
    // type other than "remote" are dropped.
    options_.push->onEvent = [&log = *s.log](const engine::PushEvent& event) {
      if (event.type == "remote") didReceiveRemoteNotification(log, Value{{"name", event.name}}, event.custom);
    };
    options_.push->start(push);
  }
  // 5.
  if (!field(options_.launchArgs, "notification").is_null()) {
    s.log->write("MAIN", "Opened from notif " + options_.launchArgs.dump());
  }
  // 6. The splash, invisible until shown.
  runStep(options_.steps.splash, s);
  if (!s.shell.splash && s.app) s.shell.splash = std::make_shared<StartupSplash>(*s.app, s.config);
  // 7.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (s.native) s.native->setStatusBar(engine::StatusBar::Hidden);
  // 8. Lifecycle events, counted and passed on under "system".
  systemListener_ = s.loop->systemEvents.add([this](const engine::SystemEvent& event) {
    onSystemEvent(event.type);
    return false;
  });
  // 9.
  if (truthy(field(s.config, "simulator")) && s.audio) s.audio->setVolume(kSimulatorVolume);
  // 10. An unhandled error is logged (and reported) and the run goes on.
  errorListener_ = s.loop->unhandledError.add([this](const engine::ErrorEvent& error) {
    services_.log->write("RUNTIME", "Unhandled error: " + error.message + "\n" + error.where, 5);
    if (truthy(field(services_.config, "debug")) && services_.shell.popups) {
      // The error record is empty, so no code can match and the popup falls back to the text given
      // here.
      services_.shell.popups->showError(Value::object(), "", "Unhandled Error: " + error.message);
    }
    return true;
  });
  // 11.
  runStep(options_.steps.pushRegistration, s);
  // 12, 13. The splash goes once the decision has resolved (on a later turn at the earliest).
  if (s.shell.splash) s.shell.splash->show();
  // The splash is shown before the decision begins, because the tutorial path hides it itself and
  // a later show() would bring it back over the scene.
  Promise decision(*s.loop, reconnectDecision(s));
  decision.and_then([&s](Deferred, const Values&) {
    if (s.shell.splash) s.shell.splash->hide();
  });
  // 14.
  if (s.app) drawLetterboxBars(*s.app);
  // 15. The monkey-testing component is not part of this build; the switch is off by default.
  if (truthy(field(s.config, "monkeyTesting"))) s.log->write("MAIN", "No monkey-testing component in this build", 2);
}

}  // namespace vantrel
