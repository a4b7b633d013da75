#include "scenes/quiz/quiz_factories.hpp"

#include <memory>

#include "core/scenes.hpp"
#include "app/services.hpp"
#include "core/sounds.hpp"
#include "engine/media/audio.hpp"
#include "model/player.hpp"
#include "scenes/quiz/countdown_loading.hpp"
#include "ui/anim/animation.hpp"

namespace vantrel {

void installQuizScenes(Services& s) {
  s.scenes->setFactory(CountdownLoading::kName, [&s] {
    return std::make_unique<CountdownLoading>(CountdownLoading::Context{
        .ui = uiContextOf(s),
        .scenes = *s.scenes,
        .findGame = [&s](const std::string& id) -> std::shared_ptr<Game> {
          auto* player = dynamic_cast<Player*>(s.shell.player.get());
          if (!player) return nullptr;
          for (const auto& game : player->games)
            if (game && game->objectId == id) return game;
          return nullptr;
        },
        .categoryTitle = [&s](const std::string& playlistId) -> std::string {
          auto* player = dynamic_cast<Player*>(s.shell.player.get());
          const Playlist* playlist = player ? player->playlists().getPlaylist(playlistId) : nullptr;
          return playlist ? playlist->title : std::string();
        },
        .playSound =
            [&s](const std::string& name) {
              if (!s.sounds || !s.audio) return;
              if (const auto sound = s.sounds->handle(name)) s.audio->play(*sound);
            },
        // The round set-up hands its running category animation over here once it exists.
        .takeHeaderAnimation = [] { return std::shared_ptr<Animation>(); },
    });
  });
}

}  // namespace vantrel
