#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../online/fake_social_network.hpp"
#include "core/force_update.hpp"
#include "core/keys_manager.hpp"
#include "engine/io/json.hpp"
#include "engine/testing/fake_http.hpp"
#include "model/player.hpp"
#include "online/fb_manager.hpp"
#include "online/server_api.hpp"
#include "popups/popup_classes.hpp"
#include "scene_fixture.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel::testing {

// The scene fixture with what the start menu and the sign-in forms reach: the
// backend client over the harness's fake HTTP (answers set per route), the player
// with a social client over a fake network, the back key and the popup manager.
class MenuFixture : public SceneFixture {
 protected:
  static constexpr const char* kBase = "http://127.0.0.1:1337/parse";

  ~MenuFixture() override { stopMenu(); }

  void startMenu(const Device& device = kIphone5, const std::string& language = "en") {
    stopMenu();
    startScenes(device, language);
    engine::App& app = harness().app();
    useHttp(&app.http());
    services_.native = &app.native();
    http = dynamic_cast<engine::testing::FakeHttp*>(&app.http());
    ASSERT_NE(http, nullptr);
    config()["parse"]["serverUrl"] = kBase;
    config()["parse"]["dev"] = {{"appId", "dev-app"}, {"apiKey", "dev-key"}};
    config()["parse"]["prod"] = {{"appId", "prod-app"}, {"apiKey", "prod-key"}};
    services_.serverAPI = std::make_shared<ServerAPI>(
        ServerApiContext{app.loop(), app.http(), config(), &app.files(), services_.random, *services_.log,
                         services_.shell, [this] { forceUpdate(forceUpdateContextOf(services_)); }});
    services_.serverAPI->init();
    network = std::make_unique<FakeSocialNetwork>(app.loop());
    network->answers["me"] = R"({"id": "10205", "name": "Ann"})";
    player = std::make_shared<Player>(
        PlayerServices{.loop = app.loop(),
                       .clock = app.wallClock(),
                       .files = app.files(),
                       .config = config(),
                       .log = *services_.log,
                       .random = services_.random,
                       .downloads = *services_.downloads,
                       .texts = services_.texts,
                       .backend = services_.serverAPI.get(),
                       .settings = services_.localStorage.get(),
                       .scenes = services_.scenes.get(),
                       .social = std::make_shared<FBManager>(*network, app.loop(), config(), *services_.log),
                       .forceUpdate = [this] { forceUpdate(forceUpdateContextOf(services_)); }});
    services_.shell.player = player;
    services_.keysManager =
        std::make_shared<KeysManager>(app.loop(), config(), *services_.log, services_.shell, services_.scenes.get());
    registerPopupClasses();
    installPopupManager(services_);
    // The menu's tests look only at the switch to home, not at what home then does.
    probe("home");
  }

  // The scenes go first: they hold the player, the client and the manager.
  void stopMenu() {
    stopScenes();
    services_.shell.popups.reset();
    services_.keysManager.reset();
    services_.shell.player.reset();
    player.reset();
    services_.serverAPI.reset();
    network.reset();
    useHttp(nullptr);
    http = nullptr;
  }

  // Opens a scene as its callers do and lets its showing settle.
  void open(const std::string& scene, const Value& params = nullptr, double settleMs = 400) {
    ASSERT_TRUE(scenes().switchScene(scene, 0, params)) << scene;
    harness().advance(settleMs);
  }

  template <class T>
  T* scene(const std::string& name) {
    return dynamic_cast<T*>(library().scene(name));
  }
  // An element of the shown scene (names repeat from screen to screen).
  engine::DisplayObject* shownElement(const std::string& name) {
    engine::Scene* current = library().scene(library().currentSceneName());
    if (!current || !current->view) return nullptr;
    return current->view->findByName(name).get();
  }
  bool tapShown(const std::string& name) {
    engine::DisplayObject* object = shownElement(name);
    if (!object || !object->onStage()) return false;
    const engine::Bounds b = object->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
  }

  // Routes of the backend's sign-in calls.
  void answer(const std::string& path, int status, const Value& body) {
    http->respond("POST", std::string(kBase) + path, status, body.dump());
  }
  // The bodies the client sent to a path.
  std::vector<Value> sent(const std::string& path) const {
    std::vector<Value> bodies;
    for (const auto& r : http->requests()) {
      if (r.url == std::string(kBase) + path) bodies.push_back(Value::parse(r.body, nullptr, false));
    }
    return bodies;
  }
  std::size_t requestCount() const { return http->requests().size(); }

  std::optional<Value> sessionFile() const { return engine::readJsonFile(documents() / "connection_cookie.json"); }
  void writeSessionFile(const Value& record) const {
    ASSERT_TRUE(engine::writeFileAtomic(documents() / "connection_cookie.json", record.dump()));
  }

  // The text the open message (or yes/no) popup shows, "" when none is open.
  std::string popupText() {
    PopupManager* manager = popupManager(services_.shell);
    Popup* popup = manager ? manager->currentPopup() : nullptr;
    if (!popup || !popup->sceneFiller) return "";
    for (const char* name : {"message", "question"}) {
      if (auto* text = dynamic_cast<engine::Text*>(popup->sceneFiller->getElement(name))) return text->text();
    }
    return "";
  }

  std::string translated(const std::string& key) const { return services_.texts->find(key).value_or(key); }

  engine::testing::FakeHttp* http = nullptr;
  std::unique_ptr<FakeSocialNetwork> network;
  std::shared_ptr<Player> player;
};

}  // namespace vantrel::testing
