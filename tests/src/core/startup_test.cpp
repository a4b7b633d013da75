/*
 * Tests start-up at two depths. A table of cases runs just the decision about the first scene,
 * with scripted player, backend and splash, and checks which scene opens, when the splash goes and
 * what was asked of the backend. The other tests run the whole of Startup on a headless app with
 * copied resources and look at services, settings, server addresses, lifecycle events, errors and
 * the back key. In both, much of the work finishes on the loop, so results are read after the
 * clock has been advanced.
 */
#include "core/startup.hpp"

#include <fstream>

#include "app_fixture.hpp"
#include "core/dictionary.hpp"
#include "core/event_manager.hpp"
#include "core/keys_manager.hpp"
#include "engine/io/json.hpp"
#include "engine/media/recording_audio.hpp"
#include "engine/native/fake_native.hpp"

namespace vantrel {
namespace {

// Records the scenes opened, with their parameters.
class OpenedScene : public engine::Scene {
 public:
  OpenedScene(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  // Parameters are added only when there are some, so an entry reads "home" or "tutorial
  // {\"stepTuto\":1}". The scene strings in the case table use exactly this form.
  void show(const engine::SceneEvent& e) override {
    if (e.phase == "will") log_.push_back(name_ + (e.params.empty() ? "" : " " + e.params.dump()));
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// One start-up world: the app, the scenes, and scripted player, backend and splash.
struct DecisionWorld : testing::AppWorld {
  // The fakes are kept here under their own types and shared with the services, so a case can
  // still script them after the world is built.
  DecisionWorld() {
    player = std::make_shared<testing::FakePlayer>(harness_.loop());
    backend = std::make_shared<testing::FakeBackend>(harness_.loop());
    splash = std::make_shared<testing::FakeSplash>();
    services_.shell.player = player;
    services_.shell.backend = backend;
    services_.shell.splash = splash;
    scenes().setFallbackFactory(
        [this](const std::string& name) { return std::make_unique<OpenedScene>(opened, name); });
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // decision reads it. Empty content still creates the file.
  void writeDocument(const std::string& name, const std::string& content) {
    std::ofstream(documents() / name) << content;
  }
  // main's steps 12 and 13.
  void startDecision() {
    splash->show();
    Promise decision(*services_.loop, reconnectDecision(services_));
    // Only success is handled, so a decision that fails or never settles leaves resolvedAt at -1
    // and the splash up.
    decision.and_then([this](Deferred, const Values&) {
      resolvedAt = harness_.loop().now();
      splash->hide();
    });
  }

  std::shared_ptr<testing::FakePlayer> player;
  std::shared_ptr<testing::FakeBackend> backend;
  std::shared_ptr<testing::FakeSplash> splash;
  std::vector<std::string> opened;
  // Negative means "not resolved yet"; the test checks for 0 or more.
  double resolvedAt = -1;
};

TEST(ReconnectDecision, FirstMatchingCaseWins) {
  const std::string cookie = R"({"objectId": "p42", "sessionToken": "r:secret"})";
  // Inputs come first, expected results after. The defaults stand for an install without files or
  // flags and a backend that agrees to everything, so a case names only what differs.
  struct Case {
    std::string name = {};
    // Left empty, no file is written at all, which is a different input from a file that cannot be
    // decoded.
    std::optional<std::string> session = std::nullopt;  // content of connection_cookie.json
    bool social = false;
    bool marker = false;
    bool alwaysTuto = false;
    bool checkOk = true, loginOk = true, requestOk = true, viaSocialNetwork = true;
    // Expected:
    std::string scene = {};
    int logins = 0;
    std::vector<std::string> requests = {};
    bool sessionKept = false;
    bool splashGoneAtOnce = false;  // hidden inside the decision (tutorial)
    // Long enough for the token check, which takes 5 ms, but not for the social log-in, which
    // takes 500. A decision that waited for the log-in would therefore fail the test.
    double resolvedBy = 20;         // ms after the start
  };
  // Together the cases fix the precedence: alwaysTuto beats all other inputs, a usable session
  // file beats the social flag and the marker, and the tutorial is left for a run where nothing
  // applies. A failed check or log-in ends at the menu and does not fall through to the tutorial.
  const std::vector<Case> cases = {
      {.name = "session file", .session = cookie, .scene = "home", .sessionKept = true},
      {.name = "session file wins over the social flag and the marker",
       .session = cookie,
       .social = true,
       .marker = true,
       .scene = "home",
       .sessionKept = true},
      {.name = "failed session check", .session = cookie, .checkOk = false, .scene = "menu", .sessionKept = true},
      {.name = "social log-in", .social = true, .scene = "home", .logins = 1, .requests = {"facebook_connect"}},
      {.name = "simulator log-in sends connect",
       .social = true,
       .viaSocialNetwork = false,
       .scene = "home",
       .logins = 1,
       .requests = {"connect"}},
      {.name = "refused social log-in", .social = true, .loginOk = false, .scene = "menu", .logins = 1},
      {.name = "failed facebook_connect",
       .social = true,
       .requestOk = false,
       .scene = "menu",
       .logins = 1,
       .requests = {"facebook_connect"}},
      {.name = "tutorial marker", .marker = true, .scene = "menu"},
      {.name = "first run", .scene = "tutorial {\"stepTuto\":1}", .splashGoneAtOnce = true},
      {.name = "alwaysTuto skips the session and the marker",
       .session = cookie,
       .social = true,
       .marker = true,
       .alwaysTuto = true,
       .scene = "tutorial {\"stepTuto\":1}",
       .sessionKept = true,
       .splashGoneAtOnce = true},
      {.name = "undecodable session file counts as absent", .session = "{nope", .marker = true, .scene = "menu"},
      {.name = "session file without a token counts as absent",
       .session = R"({"objectId": "p42"})",
       .scene = "tutorial {\"stepTuto\":1}",
       .splashGoneAtOnce = true},
      {.name = "session file without an id counts as absent",
       .session = R"({"sessionToken": "r:x"})",
       .social = true,
       .scene = "home",
       .logins = 1,
       .requests = {"facebook_connect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so recorded calls, opened scenes and scripted flags do not carry
    // over.
    DecisionWorld w;
    if (c.session) w.writeDocument("connection_cookie.json", *c.session);
    // The marker works by being there; its content is empty.
    if (c.marker) w.writeDocument("tuto_check", "");
    w.config()["alwaysTuto"] = c.alwaysTuto;
    w.player->facebookConnected = c.social;
    w.player->loginOk = c.loginOk;
    w.player->viaSocialNetwork = c.viaSocialNetwork;
    w.backend->checkOk = c.checkOk;
    w.backend->requestOk = c.requestOk;

    w.startDecision();
    // No loop turn has run yet. The tutorial cases have already hidden the splash inside the call,
    // while in the others it must stay until the promise resolves on a later turn.
    EXPECT_EQ(w.splash->visible, !c.splashGoneAtOnce) << "the splash waits for a later turn";
    w.advance(c.resolvedBy);
    EXPECT_GE(w.resolvedAt, 0) << "resolved";
    EXPECT_FALSE(w.splash->visible);
    // The decision resolves before the log-in answers, so at this point the splash is gone but no
    // scene may have opened.
    if (c.logins > 0) {
      EXPECT_TRUE(w.opened.empty()) << "the splash is gone while the social log-in still runs";
    }
    // Covers the slowest path, 500 ms of log-in plus 50 ms for the request, with time to spare for
    // a second scene opened by mistake.
    w.advance(1000);

    EXPECT_EQ(w.opened, std::vector<std::string>{c.scene}) << "one scene, and only that one";
    EXPECT_EQ(w.player->logins, c.logins);
    EXPECT_EQ(w.backend->requests, c.requests);
    // For a session file that is broken or lacks its token or id, this expects the file to be gone
    // afterwards. A good file stays, even when its check fails or alwaysTuto skips it. Without a
    // session file, none may appear.
    EXPECT_EQ(std::filesystem::exists(w.documents() / "connection_cookie.json"), c.sessionKept);
    // True when the stored session was really used. That includes the failed check, so the ids are
    // expected to be set before the backend has answered.
    const bool sessionPath = c.session == cookie && !c.alwaysTuto;
    EXPECT_EQ(w.player->objectId, sessionPath ? std::optional<std::string>("p42") : std::nullopt);
    // Player and backend get the same id or none. The "u1" returned by the social request must not
    // show up in either.
    EXPECT_EQ(w.backend->userId, w.player->objectId);
    EXPECT_EQ(w.backend->checked, sessionPath ? std::vector<std::string>{"r:secret/p42"} : std::vector<std::string>{});
    // The picture flag is set only once the request after the log-in has succeeded, for "connect"
    // as well as "facebook_connect". The connected flag was already true at the start, so here it
    // is checked for not having been cleared.
    if (c.scene == "home" && c.logins > 0) {
      EXPECT_TRUE(w.player->facebookConnected);
      EXPECT_TRUE(w.player->useFacebookPicture);
    } else {
      EXPECT_FALSE(w.player->useFacebookPicture);
    }
    EXPECT_EQ(std::count(w.splash->events.begin(), w.splash->events.end(), "show"), 1);
    // The session token must not reach the log, whichever path the decision took.
    for (const auto& line : w.lines) EXPECT_EQ(line.find("r:secret"), std::string::npos) << line;
  }
}

// The whole of main on a headless app with the game's resources.
class StartupRunTest : public ::testing::Test {
 protected:
  StartupRunTest()
      : harness_(options()),
        library_(harness_.loop(), harness_.display(), harness_.app().transitions()),
        audio_(harness_.loop()),
        native_(harness_.loop()) {
    // Only these files are copied, so a test can add its own build.json to the folder without
    // changing the source tree.
    for (const char* file : {"data/scenes.json", "data/strings/strings_en.json", "data/strings/strings_fr.json",
                             "data/strings/achievements_en.json"}) {
      std::filesystem::create_directories((resources() / file).parent_path());
      std::filesystem::copy_file(std::filesystem::path(VANTREL_SOURCE_DIR "/res") / file, resources() / file);
    }
    engine::App& app = harness_.app();
    services_.loop = &app.loop();
    services_.wallClock = &app.wallClock();
    services_.files = &app.files();
    services_.app = &app;
    services_.textInput = &app.textInput();
    services_.sceneLibrary = &library_;
    services_.audio = &audio_;
    services_.native = &native_;
  }
  // Members are destroyed in reverse order of declaration, so lines would go before services_,
  // whose log writes into it. Resetting by hand takes Startup down first and the log last, while
  // lines and the harness still exist.
  ~StartupRunTest() override {
    startup_.reset();
    services_.keysManager.reset();
    services_.scenes.reset();
    services_.sounds.reset();
    services_.utils.reset();
    services_.log.reset();
  }
  // Static because it runs while harness_, the first member, is being initialised, before the rest
  // of the fixture exists.
  static engine::testing::HarnessOptions options() {
    engine::testing::HarnessOptions o;
    o.software = false;
    o.device = "android-long";
    // The process id keeps parallel test runs apart and the counter keeps the tests of one run
    // apart. The folder is then cleared in case an earlier process had the same id.
    const auto scratch = std::filesystem::temp_directory_path() /
                         ("vantrel-startup-res-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(scratch);
    o.resourceFolders = scratch;
    return o;
  }
  std::filesystem::path resources() { return harness_.app().files().folder(engine::Folder::Resource); }
  // Runs the whole start-up once. A build.json has to be in place before this call, since the
  // configuration is settled during it. The log is created first because Startup is built on
  // services_ and its messages are collected in lines.
  void start(StartupSteps steps = {}, std::string server = {}) {
    StartupOptions o;
    o.device = harness_.app().options().device;
    o.server = std::move(server);
    o.steps = std::move(steps);
    services_.log =
        std::make_unique<Log>(services_.config, harness_.loop(), [this](const std::string& l) { lines.push_back(l); });
    startup_ = std::make_unique<Startup>(services_, std::move(o));
    startup_->run();
  }
  bool logged(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  static inline int counter = 0;
  // The harness is declared first because the library, audio and native objects below take its
  // loop in their constructors.
  engine::testing::Harness harness_;
  engine::SceneLibrary library_;
  engine::RecordingAudio audio_;
  engine::FakeNative native_;
  Services services_;
  std::unique_ptr<Startup> startup_;
  std::vector<std::string> lines;
};

TEST_F(StartupRunTest, FirstRunBuildsTheServicesAndOpensTheTutorialSceneShowingItsName) {
  start();
  for (const bool built : {services_.sounds != nullptr, services_.localStorage != nullptr, services_.scenes != nullptr,
                           services_.eventManager != nullptr, services_.words != nullptr, services_.fd != nullptr,
                           services_.keysManager != nullptr, services_.shell.player != nullptr,
                           services_.shell.popups != nullptr, services_.shell.splash != nullptr}) {
    EXPECT_TRUE(built);
  }
  EXPECT_TRUE(std::filesystem::is_directory(harness_.documents() / "playlists"));
  // Both must point to one object, so that code reading texts sees the words loaded at start. The
  // cast lets pointers of the two types be compared.
  EXPECT_EQ(services_.texts, static_cast<const TextSource*>(services_.words.get()));
  // Gives the decision and the scene change time to finish; run() alone does not promise that a
  // scene is showing.
  harness_.advance(500);
  EXPECT_EQ(library_.currentSceneName(), "tutorial");
  auto label = std::dynamic_pointer_cast<engine::Text>(harness_.find("scene_name"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "tutorial");
  EXPECT_TRUE(harness_.find("letterbox_0"));
  EXPECT_FALSE(services_.shell.splash->isVisible());
  EXPECT_EQ(native_.statusBar(), engine::StatusBar::Hidden);
  EXPECT_EQ(audio_.calls("loadSound").size(), 8u) << "the effects loaded shortly after start";
}

TEST_F(StartupRunTest, BuildFileWinsOverDerivedValuesAndFeedsTheSettingsDefaults) {
  std::ofstream(resources() / "build.json") << R"({"buffer": "iphone", "nbSessionsBeforeRate": 5, "debug": true})";
  start();
  // The harness runs as "android-long", so "iphone" is the value from the file and not one derived
  // from the device.
  EXPECT_EQ(services_.config["buffer"], "iphone");
  // Nothing has been stored yet, so the key falls back to its default, which now comes from the
  // build file.
  EXPECT_EQ(services_.localStorage->getKey("nbSessionsBeforeRate"), 5);
  EXPECT_TRUE(logged("[GAME]"));
}

// One address moves the backend, its files and the icons; the option beats the setting.
TEST_F(StartupRunTest, TheServerAddressComesFromTheOptionElseTheSetting) {
  struct Case {
    const char* what;
    const char* setting;  // config `server` in build.json, or none
    std::string option;
    std::string origin;  // "": the built-in addresses stay
  };
  // The third case also drops the trailing slash, since the paths checked below add their own. The
  // refused address comes after accepted ones, so the case also shows that an earlier address does
  // not linger.
  const Case cases[] = {
      {"built-in", nullptr, "", ""},
      {"setting", "http://10.0.0.2:8080", "", "http://10.0.0.2:8080"},
      {"option over setting", "http://10.0.0.2:8080", "http://127.0.0.1:4100/", "http://127.0.0.1:4100"},
      {"a setting with a path is refused", "http://10.0.0.2:8080/parse", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the file of the previous case would still supply a setting to a case that has
    // none.
    std::filesystem::remove(resources() / "build.json");
    if (c.setting) std::ofstream(resources() / "build.json") << Value{{"server", c.setting}}.dump();
    start({}, c.option);
    const Value& config = services_.config;
    const std::string origin = c.origin.empty() ? "http://127.0.0.1:1337" : c.origin;
    EXPECT_EQ(config["parse"]["serverUrl"], origin + "/parse");
    EXPECT_EQ(config["serverAPI"]["baseUrl"], origin + "/vantrel/");
    EXPECT_EQ(config["playlists"]["iconBaseUrl"], origin + "/files/playlists/");
    // The old Startup has to go before the next start() replaces the log in the services.
    startup_.reset();
  }
  // The lines of all four runs are still collected here; the message belongs to the last one,
  // whose setting carries a path.
  EXPECT_TRUE(logged("not of the form http://HOST:PORT"));
}

TEST_F(StartupRunTest, AppStartsAreCountedAndEveryLifecycleEventIsPassedOn) {
  start();
  std::vector<std::string> heard;
  // Subscribing is possible only after start(), which builds the event manager.
  services_.eventManager->subscribe("system", [&](const Values& v) { heard.push_back(v.at(0)["type"]); });
  for (int i = 0; i < 10; ++i) harness_.loop().emitSystem("applicationStart");
  harness_.loop().emitSystem("applicationSuspend");
  harness_.loop().emitSystem("applicationResume");
  // Only applicationStart counts as a launch: 10 of the 12 events. The suspend and resume events
  // are passed on but leave the number alone.
  EXPECT_EQ(services_.localStorage->getKey("numberOfAppLaunches"), 10);
  EXPECT_EQ(heard.size(), 12u);
  EXPECT_EQ(heard.back(), "applicationResume");
  // Read back from disk, because a count kept only in memory would be lost when the app closes.
  const auto stored = engine::readJsonFile(harness_.documents() / "local_storage.json");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["numberOfAppLaunches"], 10);
  EXPECT_EQ((*stored)["serverVersion"], 1);
}

TEST_F(StartupRunTest, UnhandledErrorsAreLoggedAndTheRunGoesOn) {
  auto popups = std::make_shared<testing::FakePopups>();
  StartupSteps steps;
  // Replaces the popup step of the start-up, so the fake is already in place when errors are
  // reported. It holds the pointer by value and shares ownership with the test.
  steps.popupManager = [popups](CoreServices& s) { s.shell.popups = popups; };
  start(steps);
  // Posted so that it is thrown inside the loop, where the start-up's handler can catch it. Thrown
  // here directly, it would end the test.
  harness_.loop().post([] { throw std::runtime_error("boom"); });
  harness_.advance(20);
  EXPECT_TRUE(logged("Unhandled error: boom"));
  EXPECT_TRUE(popups->errors.empty()) << "debug off: nothing shown";

  // Changed after start, so the setting must be read at each error and not once at start-up.
  services_.config["debug"] = true;
  harness_.loop().post([] { throw std::runtime_error("again"); });
  harness_.advance(20);
  // One entry, not two: the error from before debug was on is not shown late.
  ASSERT_EQ(popups->errors.size(), 1u);
  EXPECT_EQ(popups->errors[0]["text"], "Unhandled Error: again");
  harness_.advance(500);
  EXPECT_EQ(library_.currentSceneName(), "tutorial") << "the run went on";
}

TEST_F(StartupRunTest, BackKeyReachesTheCurrentScenesHandlers) {
  start();
  // Handlers are filed under a scene name, so "tutorial" must be the current scene before the key
  // is sent.
  harness_.advance(500);
  int backs = 0;
  services_.keysManager->subscribe("tutorial", [&] { ++backs; });
  EXPECT_TRUE(harness_.loop().emitKey("back", "up"));
  EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace vantrel
