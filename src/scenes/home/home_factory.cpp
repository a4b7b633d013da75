/*
 * Registers a factory that builds the home screen when the scene is asked for, taking the player,
 * popups and other services as they stand then. The screen's optional services are wrapped as
 * callbacks, and one whose service is absent is left empty, so its user has to test it before
 * calling. Callbacks to the social client and the splash hold weak pointers and therefore don't
 * prolong those objects' lives.
 */
#include "scenes/home/home_factory.hpp"

#include <memory>

#include "app/services.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/startup_views.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "online/ab_tester.hpp"
#include "online/ads_manager.hpp"
#include "online/fb_manager.hpp"
#include "online/notifications_manager.hpp"
#include "popups/lives_connection_ui.hpp"
#include "scenes/home/first_play.hpp"
#include "scenes/home/home.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

// Player and log are captured by reference, so both have to outlive the callbacks made here.
HomeOutside outsideOf(Services& s, Player& player) {
  HomeOutside outside;
  outside.facebookConnect = facebookConnectOf(s, [&player] { return player.isFacebookConnected(); });
  if (ABTester* abTester = s.abTester) {
    Log& log = *s.log;
    outside.startAbTester = [abTester, &log](const Value& who, std::function<void()> ready) {
      ABTester::Params params;
      // The refresh chain sends an empty userID when neither player nor profile has an id;
      // params.userID then keeps its default.
      if (const Value& id = field(who, "userID"); id.is_string() && !id.get<std::string>().empty()) params.userID = id;
      if (const Value& country = field(who, "country"); country.is_string()) params.country = country;
      // The response's status is only logged: ready runs whatever it is.
      abTester->init(params, [ready = std::move(ready), &log](const engine::HttpResponse& response) {
        log.write("HOME", "A/B testing answered " + std::to_string(response.status), 1);
        if (ready) ready();
      });
    };
  }
  if (NotificationsManager* notifications = s.notifications)
    outside.registerPush = [notifications] { notifications->registerDevice(); };
  // The client is looked up once, when the screen is built. If it has gone by the time of a call,
  // the caller still gets an answer, with isError true.
  if (auto social = player.social().client()) {
    std::weak_ptr<FBManager> weak = social;
    outside.playingFriends = [weak](std::function<void(bool, const Value&)> callback) {
      if (auto client = weak.lock())
        client->getPlayingFriends(std::move(callback));
      else
        callback(true, Value("no social client"));
    };
  }
  if (AdsManager* ads = s.adsManager) outside.allowAds = [ads] { ads->allowAds(); };
  std::weak_ptr<SplashHooks> splash = s.shell.splash;
  outside.hideSplash = [splash] {
    if (auto overlay = splash.lock()) overlay->hide();
  };
  return outside;
}

}  // namespace

void installHome(Services& s, engine::Analytics& analytics) {
  // Whether this is the first run is decided once for the run, on the first ask.
  auto firstPlay = std::make_shared<FirstPlay>(*s.files, *s.log);
  // The lambda shares ownership of firstPlay, so the reference given to Home holds as long as this
  // factory stays registered. The services and analytics are plain references and must outlive it.
  s.scenes->setFactory(Home::kName, [&s, &analytics, firstPlay]() -> std::unique_ptr<engine::Scene> {
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    // Without an app there is no display to draw on, so the result is null. With one, a missing
    // player or screens gives the fallback scene, or else a NameScene.
    if (!player || !s.app || !s.screens) {
      if (!s.app) return nullptr;
      // A run without the game's player (a test of another screen): the stand-in.
      if (auto standIn = s.scenes->fallbackScene(Home::kName)) return standIn;
      return std::make_unique<NameScene>(Home::kName, s.app->display());
    }
    PopupManager* popups = popupManager(s.shell);
    // Home gets a reference to the player, not a share in it: the shell has to keep the player
    // while the screen lives.
    return std::make_unique<Home>(Home::Context{.ui = popupContextOf(s),
                                                .popups = popups,
                                                .popupsOwner = popups ? s.shell.popups : nullptr,
                                                .player = *player,
                                                .scenes = *s.scenes,
                                                .events = s.eventManager.get(),
                                                .keys = s.keysManager.get(),
                                                .native = s.native,
                                                .analytics = analytics,
                                                .backend = s.serverAPI.get(),
                                                .firstPlay = *firstPlay,
                                                .outside = outsideOf(s, *player)});
  });
}

}  // namespace vantrel
