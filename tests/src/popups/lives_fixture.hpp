#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../game_resources.hpp"
#include "../online/fake_social_network.hpp"
#include "app/online_clients.hpp"
#include "avatar/avatar_pictures_adapter.hpp"
#include "core/dictionary.hpp"
#include "core/local_storage.hpp"
#include "engine/display/text.hpp"
#include "engine/testing/fake_http.hpp"
#include "model/player.hpp"
#include "online/fb_manager.hpp"
#include "online/server_api.hpp"
#include "popup_fixture.hpp"
#include "popups/lives_popups.hpp"

namespace vantrel::testing {

// A popup class the game has not built: records what it was opened with.
class OpenedPopup final : public Popup {
 public:
  OpenedPopup(const PopupContext& context, std::vector<Value>& opened) : Popup(context), opened_(opened) {}
  void create() override {}
  void show(const Value& data, PopupShown, PopupHidden) override { opened_.push_back(data); }

 private:
  std::vector<Value>& opened_;
};

// The game's popups over the real layouts and texts, with a player whose backend
// answers come from a fake HTTP layer (by cloud function or class name) and whose
// social client talks to a fake social network.
class LivesFixture : public PopupFixture {
 protected:
  static constexpr const char* kMe = "me0001";

  struct Device {
    const char* profile;
    int outputWidth, outputHeight;
  };
  static constexpr Device kIphone5{"iphone5", 320, 568};
  static constexpr Device kIpad{"ipad", 383, 511};  // half the tablet's content size
  static constexpr Device kDevices[] = {
      kIphone5, {"iphone", 320, 480}, kIpad, {"android-long", 320, 568}, {"android-large", 320, 512}};

  ~LivesFixture() override { stopLives(); }

  void startLives(const Device& device = kIphone5, const std::string& language = "en") {
    stopLives();
    asked.clear();
    picker.clear();
    answers.calls.clear();
    replies.clear();
    failing.clear();
    failures.clear();
    startAsTheGameDraws(device.profile, gameResources(), device.outputWidth, device.outputHeight);
    engine::App& app = harness().app();
    words_ = std::make_unique<Dictionary>(app.files(), config(), language);
    services_.texts = words_.get();
    useHttp(&app.http());
    for (const char* method : {"POST", "GET", "PUT"})
      http().route(method, "http://127.0.0.1:1337/parse/*", [this](const engine::HttpRequest& r) { return answer(r); });
    services_.localStorage = std::make_shared<LocalStorage>(config(), app.files());
    services_.serverAPI = std::make_shared<ServerAPI>(ServerApiContext{
        app.loop(), app.http(), config(), &app.files(), services_.random, *services_.log, services_.shell, [] {}});
    services_.serverAPI->init();
    services_.serverAPI->userId = kMe;
    network = std::make_unique<FakeSocialNetwork>(app.loop());
    network->answers["me"] = R"({"id":"100001","name":"Me"})";
    player = std::make_shared<Player>(
        PlayerServices{.loop = app.loop(),
                       .clock = app.wallClock(),
                       .files = app.files(),
                       .config = services_.config,
                       .log = *services_.log,
                       .random = services_.random,
                       .downloads = *services_.downloads,
                       .texts = services_.texts,
                       .backend = services_.serverAPI.get(),
                       .settings = services_.localStorage.get(),
                       .scenes = nullptr,
                       .social = std::make_shared<FBManager>(*network, app.loop(), config(), *services_.log),
                       .forceUpdate = [] {}});
    services_.shell.player = player;
    player->setObjectId(kMe);
    if (!services_.widgetTypes) services_.widgetTypes = std::make_shared<WidgetTypes>();
    installWidgets(*services_.widgetTypes);
    PopupManager::registerClass("SearchablePopup",
                                [this](const PopupContext& c) { return std::make_shared<OpenedPopup>(c, picker); });
    // The avatars drawn as the game draws them, from their codes.
    services_.avatarPictures = makeAvatarPictures(app, *services_.log);
    // As the start-up installs them: the game's classes, the manager, the connection UI.
    vantrel::installPopups(services_);
    manager = popupManager(services_.shell);
    ASSERT_NE(manager, nullptr);
    onlineClients = std::make_unique<OnlineClients>(services_);  // with the connection step's screens
  }

  void stopLives() {
    if (!harness_) return;
    onlineClients.reset();
    stopPopups();
    services_.avatarPictures.reset();
    services_.shell = ShellHooks{};
    player.reset();
    network.reset();
    services_.serverAPI.reset();
    services_.localStorage.reset();
    useHttp(nullptr);
    services_.texts = nullptr;
    words_.reset();
  }

  // Lives and the countdown as a state refresh leaves them (nextLifeIn -1: none pending).
  void giveLives(long long lives, long long maxLives, std::int64_t nextLifeIn) {
    player->lives = lives;
    player->maxLives = maxLives;
    player->nextLifeIn = nextLifeIn;
    player->livesKeeper().refreshLivesCountdown();
  }

  std::shared_ptr<Popup> open(const std::string& name, const Value& data = Value::object()) {
    auto popup = manager->show(name, data, answers.callback());
    harness().advance(300);
    return popup;
  }

  engine::Text* text(Popup& popup, const std::string& name) {
    return popup.sceneFiller ? dynamic_cast<engine::Text*>(popup.sceneFiller->getElement(name)) : nullptr;
  }
  std::string shownText(Popup& popup, const std::string& name) {
    engine::Text* t = text(popup, name);
    return t ? t->text() : "<none>";
  }
  std::string words(const std::string& key) const { return words_->getText(key); }

  // Taps the middle of an element of the popup.
  void tapOn(Popup& popup, const std::string& name) {
    engine::DisplayObject* object = popup.sceneFiller ? popup.sceneFiller->getElement(name) : nullptr;
    ASSERT_NE(object, nullptr) << name;
    const engine::Bounds b = object->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }

  engine::testing::FakeHttp& http() { return dynamic_cast<engine::testing::FakeHttp&>(harness().app().http()); }
  // The bodies sent to a cloud function or class, in order.
  std::vector<Value> sent(const std::string& name) const {
    std::vector<Value> bodies;
    for (const auto& [n, body] : asked)
      if (n == name) bodies.push_back(body);
    return bodies;
  }

  std::map<std::string, Value> replies;   // by function or class name; absent: {}
  std::map<std::string, int> failing;     // name -> HTTP status of a failure answer
  std::map<std::string, Value> failures;  // name -> its failure body
  std::vector<std::pair<std::string, Value>> asked;
  std::vector<Value> picker;  // what the friend picker was opened with
  Answers answers;
  std::shared_ptr<Player> player;
  std::unique_ptr<FakeSocialNetwork> network;
  std::unique_ptr<OnlineClients> onlineClients;

 private:
  engine::HttpResponse answer(const engine::HttpRequest& r) {
    std::string name = r.url.substr(r.url.find_last_of('/') + 1);
    name = name.substr(0, name.find('?'));
    asked.emplace_back(name, engine::parseJson(r.body).value_or(Value()));
    engine::HttpResponse response;
    if (auto it = failing.find(name); it != failing.end()) {
      response.status = it->second;
      response.body = failures.count(name) ? failures[name].dump() : R"({"code":141,"error":"failed"})";
      return response;
    }
    response.status = 200;
    response.body = replies.count(name) ? replies[name].dump() : "{}";
    return response;
  }

  std::unique_ptr<Dictionary> words_;
};

}  // namespace vantrel::testing
