/*
 * Registers a factory on the scene navigation that builds the NewGame screen out of the shared
 * services. The lambda keeps references to the services and the analytics, so both must outlive
 * the registration. It reads the services when it is called, not when it is installed, so a player
 * or client set in between is picked up.
 */
#include "scenes/new_game/new_game_factory.hpp"

#include <memory>

#include "app/online_clients.hpp"
#include "app/services.hpp"
#include "core/scenes.hpp"
#include "core/startup_views.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "online/fb_manager.hpp"
#include "scenes/new_game/new_game.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

void installNewGame(Services& s, engine::Analytics& analytics) {
  s.scenes->setFactory(NewGame::kName, [&s, &analytics]() -> std::unique_ptr<engine::Scene> {
    // The cast gives null both when the shell has no player and when its player is of another
    // type; both cases lead to the fallback below.
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    if (!player || !s.app || !s.screens) {
      if (!s.app) return nullptr;
      // A run without the game's player (a test of another screen): the stand-in.
      if (auto standIn = s.scenes->fallbackScene(NewGame::kName)) return standIn;
      // Without a registered fallback, a plain NameScene still gives the navigation something to
      // show; only a missing app yields no scene.
      return std::make_unique<NameScene>(NewGame::kName, s.app->display());
    }
    std::function<void(std::function<void(bool, const Value&)>)> playingFriends;
    if (auto social = player->social().client()) {
      // The weak pointer keeps the screen from extending the client's life. If the client is gone
      // by the time friends are asked for, the callback still runs, with true and an error text,
      // so the caller isn't left waiting.
      std::weak_ptr<FBManager> weak = social;
      playingFriends = [weak](std::function<void(bool, const Value&)> callback) {
        if (auto client = weak.lock())
          client->getPlayingFriends(std::move(callback));
        else
          callback(true, Value("no social client"));
      };
    }
    return std::make_unique<NewGame>(
        NewGame::Context{.ui = popupContextOf(s),
                         .popups = popupManager(s.shell),
                         .player = *player,
                         .scenes = *s.scenes,
                         .keys = s.keysManager.get(),
                         .analytics = analytics,
                         .backend = s.serverAPI.get(),
                         .abTester = s.abTester,
                         .connection = s.onlineClients ? &s.onlineClients->connectionUi : nullptr,
                         .playingFriends = std::move(playingFriends)});
  });
}

}  // namespace vantrel
