/*
 * Registers how the match board is built, and connects it to the services through callbacks. The
 * factory runs when the scene is needed, so it checks the player, app and screens at that time and
 * may return a substitute scene or null. Services and analytics are captured by reference and must
 * outlive the registration, whereas the callbacks that use the player hold it weakly.
 */
#include "scenes/stats_end/stats_end_factory.hpp"

#include <memory>

#include "app/services.hpp"
#include "core/local_storage.hpp"
#include "core/scenes.hpp"
#include "core/startup_views.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "online/server_api.hpp"
#include "scenes/stats_end/stats_end.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

void installStatsEnd(Services& s, engine::Analytics& analytics) {
  s.scenes->setFactory(StatsEnd::kName, [&s, &analytics]() -> std::unique_ptr<engine::Scene> {
    // The cast gives null when the shell's player is of another type, which counts as having no
    // player.
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    if (!player || !s.app || !s.screens) {
      if (!s.app) return nullptr;
      // A run without the game's player (a test of another screen): the stand-in.
      if (auto standIn = s.scenes->fallbackScene(StatsEnd::kName)) return standIn;
      return std::make_unique<NameScene>(StatsEnd::kName, s.app->display());
    }
    // A weak pointer keeps the scene's callbacks from prolonging the player's life; once the
    // player is gone they give null, an empty list or no title.
    std::weak_ptr<Player> weak = player;
    return std::make_unique<StatsEnd>(StatsEnd::Context{
        .ui = popupContextOf(s),
        .scenes = *s.scenes,
        .popups = popupManager(s.shell),
        .keys = s.keysManager.get(),
        .analytics = analytics,
        .player = *player,
        .findGame = [weak](const std::string& id) -> std::shared_ptr<Game> {
          if (auto p = weak.lock())
            for (const auto& game : p->games)
              if (game && game->objectId == id) return game;
          return nullptr;
        },
        .games = [weak] { return weak.lock() ? weak.lock()->games : std::vector<std::shared_ptr<Game>>{}; },
        .categoryTitle = [weak](const std::string& id) -> std::optional<std::string> {
          // Holding p keeps the player, and so its playlists, alive until the title has been
          // copied.
          auto p = weak.lock();
          const Playlist* playlist = p ? p->playlists().getPlaylist(id) : nullptr;
          if (!playlist) return std::nullopt;
          return playlist->title;
        },
        .request =
            [&s](const std::string& name, const Value& payload, StatsEnd::RequestAnswer answer) {
              if (s.serverAPI) s.serverAPI->request(name, payload, std::move(answer));
            },
        .launchAchievements =
            [&s] {
              if (s.shell.achievements) s.shell.achievements->launchQueue();
            },
        .rateCountReached =
            [&s, weak] {
              auto p = weak.lock();
              if (!p || !s.localStorage) return;
              const Value& rounds = s.localStorage->getKey("nbRoundsBeforeRate");
              // A stored count of 6 sets lastSeenRate to 6; a missing or non-numeric one sets it
              // to 4.
              p->lastSeenRate = rounds.is_number() ? rounds.get<long long>() : 4;
              p->save();
            },
    });
  });
}

}  // namespace vantrel
