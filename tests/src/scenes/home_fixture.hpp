/*
 * Builds a whole home screen for a test out of the game's own classes and replaces just the edges:
 * the HTTP layer, four lives popups and the outside services. startHome wires the services, a
 * player and plain backend answers but leaves the screen closed, so a test can still change
 * `player`, `answers`, `failing` and `outside` before openHome switches to the scene and lets
 * simulated time run. Each backend request passes through answer, which notes its name for asked()
 * and then picks the reply. matchRecord makes backend records and giveMatches hands them to the
 * player. stopHome takes everything down in the reverse order of need, and startHome calls it
 * first, so one test can start several times in a loop.
 */
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avatar/avatar_pictures_adapter.hpp"
#include "core/event_manager.hpp"
#include "core/force_update.hpp"
#include "core/keys_manager.hpp"
#include "engine/io/json.hpp"
#include "engine/native/fake_native.hpp"
#include "engine/testing/fake_http.hpp"
#include "model/player.hpp"
#include "online/server_api.hpp"
#include "popups/popup_classes.hpp"
#include "scene_fixture.hpp"
#include "scenes/home/first_play.hpp"
#include "scenes/home/home.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/widgets.hpp"

namespace vantrel::testing {

// The player's object id: startHome sets it on the player and matchRecord writes it on the chosen
// side, which ties the records to this player.
constexpr const char* kMe = "me0001";
// A code the avatar catalogue draws (items and colours count from 1).
constexpr const char* kAvatarCode = "1;1,5;11,7;1,1;3,3;1,2;1,3;1,8;1,1;1,1;1,1;7,1;1,9";

// A popup class the game has not built yet: it records what it was opened with
// and closes when the test says so.
class RecordingPopup final : public Popup {
 public:
  // Keeps a reference to the caller's vector, so the vector has to outlive the popup. The fixture
  // passes an element of a std::map, whose address stays the same when other names are added.
  explicit RecordingPopup(const PopupContext& context, std::vector<Value>& opened) : Popup(context), opened_(opened) {}
  void create() override {}
  void show(const Value& data, PopupShown, PopupHidden onHidden) override {
    opened_.push_back(data);
    onHidden_ = std::move(onHidden);
  }
  bool hide(const Values& answer = {}) override {
    // The callback moves into a local first, so it stays alive for the whole call even if the
    // answer makes the manager drop this popup.
    if (auto h = std::move(onHidden_)) h(answer);
    return true;
  }

 private:
  std::vector<Value>& opened_;
  PopupHidden onHidden_;
};

// The home screen over the real layouts, popups, scene navigation, event bus and
// back key, with a player whose backend answers come from a fake HTTP layer: each
// request to the backend is answered from `answers` by its function or class name.
class HomeFixture : public SceneFixture {
 protected:
  // Runs here because the popups, player and maps of this class still exist now; they are gone by
  // the time the base destructor runs.
  ~HomeFixture() override { stopHome(); }

  // Throws away whatever a test has put in answers, failing, opened and outside, so those have to
  // be set after this call. It does not open the screen; that is left to openHome.
  void startHome(const Device& device = kIphone5, const std::string& language = "en") {
    stopHome();
    asked_.clear();
    answers.clear();
    failing.clear();
    opened.clear();
    // A loop often fills this with lambdas that refer to locals of one case. A fresh value keeps
    // them from reaching the next case, whose locals are new.
    outside = HomeOutside{};
    startScenes(device, language);
    engine::App& app = harness().app();
    useHttp(&app.http());
    services_.native = &app.native();
    // The star covers cloud functions such as functions/me as well as class queries such as
    // classes/Gift; both methods end in the same answer table.
    http().route("POST", "http://127.0.0.1:1337/parse/*", [this](const engine::HttpRequest& r) { return answer(r); });
    http().route("GET", "http://127.0.0.1:1337/parse/*", [this](const engine::HttpRequest& r) { return answer(r); });
    if (!services_.widgetTypes) services_.widgetTypes = std::make_shared<WidgetTypes>();
    installWidgets(*services_.widgetTypes);
    // The avatars drawn from their codes, as the game draws them.
    services_.avatarPictures = makeAvatarPictures(app, *services_.log);
    registerPopupClasses();
    for (const char* name : {"LivesPopupGetLives", "AcceptLivesPopup", "UnlimitedLivesPopup", "LivesPopupConnection"}) {
      // `opened` is indexed when a popup is created, not here, so the reference it gets belongs to
      // the map as it stands at that moment.
      const std::string popup = name;
      PopupManager::registerClass(
          name, [this, popup](const PopupContext& c) { return std::make_shared<RecordingPopup>(c, opened[popup]); });
    }
    installPopupManager(services_);
    popups = popupManager(services_.shell);
    services_.eventManager = std::make_shared<EventManager>(services_.random);
    services_.serverAPI = std::make_shared<ServerAPI>(
        ServerApiContext{app.loop(), app.http(), config(), &app.files(), services_.random, *services_.log,
                         services_.shell, [this] { forceUpdate(forceUpdateContextOf(services_)); }});
    services_.serverAPI->init();
    // The player gets the backend as a plain pointer, so serverAPI is made before it and stopHome
    // drops the player first.
    player = std::make_shared<Player>(PlayerServices{.loop = app.loop(),
                                                     .clock = app.wallClock(),
                                                     .files = app.files(),
                                                     .config = services_.config,
                                                     .log = *services_.log,
                                                     .random = services_.random,
                                                     .downloads = *services_.downloads,
                                                     .texts = services_.texts,
                                                     .backend = services_.serverAPI.get(),
                                                     .settings = services_.localStorage.get(),
                                                     .scenes = services_.scenes.get(),
                                                     .social = nullptr,
                                                     .forceUpdate = [] {}});
    services_.shell.player = player;
    services_.keysManager =
        std::make_shared<KeysManager>(app.loop(), config(), *services_.log, services_.shell, services_.scenes.get());
    player->setObjectId(kMe);
    // Tests that want the first-run message lower this to 1.
    player->profile->level = 2;
    player->profile->picture = kAvatarCode;
    player->profile->username = "Me";
    // Makes the first show count as the start of a run, which forces a refresh from the backend
    // unless developer mode is on.
    player->applicationStarted = true;
    // Made anew on each start because it keeps its first answer. markPlayedBefore can still
    // follow, as long as it comes before home is opened.
    firstPlay = std::make_unique<FirstPlay>(app.files(), *services_.log);
    answers["me"] = {{"result", Value::object()}};
    answers["Playlist"] = {{"results", Value::array()}};
    answers["Gift"] = {{"results", Value::array()}};
    answers["endRound"] = {{"result", {{"player1", {{"level", 2}}}, {"player2", {{"level", 2}}}}}};
    // The test's own outside services, over the real home factory's.
    scenes().setFactory("home", [this] {
      // Runs when the scene is built, so home gets the services and player as the test left them
      // after startHome.
      return std::make_unique<Home>(Home::Context{.ui = popupContextOf(services_),
                                                  .popups = popups,
                                                  .popupsOwner = nullptr,
                                                  .player = *player,
                                                  .scenes = scenes(),
                                                  .events = services_.eventManager.get(),
                                                  .keys = services_.keysManager.get(),
                                                  .native = services_.native,
                                                  .analytics = analytics,
                                                  .backend = services_.serverAPI.get(),
                                                  .firstPlay = *firstPlay,
                                                  .outside = outside});
    });
  }

  // Not a first run: the marker of an earlier one is there.
  void markPlayedBefore() { ASSERT_TRUE(engine::writeFileAtomic(documents() / FirstPlay::kMarkerFile, "#yolo")); }

  // The scenes go first, then what they were handed.
  void stopHome() {
    // Without a harness nothing was started: the first startHome of a test comes through here that
    // way.
    if (!harness_) return;
    stopScenes();
    // The shell was handed the player, so it is emptied before the player is let go.
    services_.shell = ShellHooks{};
    services_.avatarPictures.reset();
    player.reset();
    services_.serverAPI.reset();
    useHttp(nullptr);
    services_.keysManager.reset();
    services_.eventManager.reset();
    // A plain pointer to a manager owned elsewhere, so it is just forgotten.
    popups = nullptr;
  }

  // Opens home as start-up does and lets the show chain end.
  void openHome(double settleMs = 1500) {
    // A failed ASSERT leaves this helper and not the calling test, which then goes on with a
    // home() that may be null.
    ASSERT_TRUE(scenes().switchScene("home", 0));
    harness().advance(settleMs);
    ASSERT_NE(home(), nullptr);
  }
  // Null while the scene is not built, and again after it is removed.
  Home* home() { return dynamic_cast<Home*>(library().scene("home")); }

  // A cast to a reference throws std::bad_cast if the app runs on another HTTP class, so a wrong
  // setup stops at once.
  engine::testing::FakeHttp& http() { return dynamic_cast<engine::testing::FakeHttp&>(harness().app().http()); }
  engine::FakeNative& native() { return dynamic_cast<engine::FakeNative&>(harness().app().native()); }

  // The backend names (cloud functions and classes) asked so far, in order.
  std::vector<std::string> asked() const { return asked_; }
  std::size_t askedCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count(asked_.begin(), asked_.end(), name));
  }
  void clearAsked() { asked_.clear(); }

  // Public: the tests' case tables build their records with it.
 public:
  // A backend Match record: rounds before the last are complete (me 90 a question,
  // them 60, unless said), the last has the given numbers of answers.
  Value matchRecord(const std::string& id, int mySide, int rounds, int lastMine, int lastTheirs,
                    const std::string& status = "in_progress", std::int64_t updatedAgo = 3600, bool withCategory = true,
                    const std::string& opponent = "Them", int myPoints = 90) const {
    // With rounds 2, lastMine 5 and lastTheirs 2, round 1 gets five answers on each side and round
    // 2 gets 5 and 2, so the opponent still has to play. Six full rounds are 30 answers a side:
    // 2700 points against 1800 by default, 1200 with myPoints 40, and a tie with 60.
    Value list = Value::array();
    for (int r = 1; r <= rounds; ++r) {
      const int mine = r == rounds ? lastMine : 5, theirs = r == rounds ? lastTheirs : 5;
      Value round = {{"objectId", id + "r" + std::to_string(r)}, {"state", "playing"}};
      // withCategory false affects just the last round; with a single round this is a match whose
      // category is not chosen yet.
      if (withCategory || r < rounds) round["playlist"] = {{"__type", "Pointer"}, {"objectId", "cat1"}};
      // Side 2 swaps the answers here and the users below together; if one moved without the
      // other, the points would go to the wrong player.
      round[mySide == 1 ? "answers1" : "answers2"] = answersOf(mine, myPoints);
      round[mySide == 1 ? "answers2" : "answers1"] = answersOf(theirs, 60);
      list.push_back(round);
    }
    Value record = {{"objectId", id}, {"status", status}, {"updatedAt", isoAgo(updatedAgo)}, {"rounds", list}};
    record[mySide == 1 ? "player1" : "player2"] = user(kMe, "Me");
    record[mySide == 1 ? "player2" : "player1"] = user("o_" + id, opponent);
    return record;
  }
  // The time follows from the points: 90 gives 1.0 and 60 gives 4.0. A count of 0 gives an empty
  // array, a side that has not played the round.
  static Value answersOf(int count, int points) {
    Value list = Value::array();
    for (int i = 0; i < count; ++i)
      list.push_back({{"score", points}, {"time", (100 - points) / 10.0}, {"isGood", true}, {"answer", "a"}});
    return list;
  }
  static Value user(const std::string& id, const std::string& name) {
    return {{"objectId", id}, {"username", name}, {"displayName", name}, {"picture", kAvatarCode}, {"level", 4}};
  }
  std::string isoAgo(std::int64_t seconds) const {
    // Counts back from the app's own clock, so ages agree with what the game computes. It needs a
    // running harness, hence startHome first.
    const engine::WallClock& clock = harness_->app().wallClock();
    const engine::DateFields f = clock.utc(clock.now() - seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", f.year, f.month, f.day, f.hour, f.min,
                  f.sec);
    return text;
  }

 protected:
  void giveMatches(const std::vector<Value>& records) {
    // Replaces the earlier matches instead of adding to them; the order of the records becomes the
    // player's order.
    player->games.clear();
    for (const Value& r : records) player->refresh().addGame(r);
  }

  HomeOutside outside;
  PopupManager* popups = nullptr;
  std::shared_ptr<Player> player;
  std::unique_ptr<FirstPlay> firstPlay;
  std::map<std::string, Value> answers;              // by function or class name
  std::map<std::string, int> failing;                // name -> HTTP status of a failure answer
  std::map<std::string, std::vector<Value>> opened;  // recorded popups by class

 private:
  engine::HttpResponse answer(const engine::HttpRequest& r) {
    // A URL ending in classes/Gift?include=userFrom becomes Gift?include=userFrom here and Gift on
    // the next line. Without a question mark, find gives npos and the whole name stays.
    std::string name = r.url.substr(r.url.find_last_of('/') + 1);
    name = name.substr(0, name.find('?'));
    asked_.push_back(name);
    engine::HttpResponse response;
    // Looked up before `answers`, so a test can make a name fail without removing its normal
    // answer. The name is already noted, so failed requests count in asked().
    if (auto it = failing.find(name); it != failing.end()) {
      response.status = it->second;
      response.body = Value{{"code", 141}, {"error", "the backend failed"}}.dump();
      return response;
    }
    response.status = 200;
    const auto it = answers.find(name);
    // A name nobody prepared still succeeds with an empty object; a test notices such a request
    // through asked().
    response.body = it != answers.end() ? it->second.dump() : "{}";
    return response;
  }
  std::vector<std::string> asked_;
};

}  // namespace vantrel::testing
