/*
 * Builds the three scenes of a round: the set-up, the countdown and the quiz. Each is registered
 * as a factory that fills the scene's context with references and callbacks into Services, so
 * Services has to outlive the factories and the scenes they make. The set-up and the countdown
 * share a heap slot, through which the running header animation passes from one to the other. The
 * match is looked up again by id at each findGame call, whereas the player pointer is taken once,
 * when the set-up or the quiz is built.
 */
#include "scenes/quiz/quiz_factories.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/services.hpp"
#include "core/local_storage.hpp"
#include "core/preview_playback.hpp"
#include "core/scenes.hpp"
#include "core/shell_hooks.hpp"
#include "core/sounds.hpp"
#include "engine/io/files.hpp"
#include "engine/media/audio.hpp"
#include "model/player.hpp"
#include "model/scores_manager.hpp"
#include "online/server_api.hpp"
#include "scenes/game_loading/game_loading.hpp"
#include "scenes/game_loading/moving_text.hpp"
#include "scenes/quiz/countdown_loading.hpp"
#include "scenes/quiz/quiz_screen.hpp"
#include "scenes/quiz/round_hand_over.hpp"
#include "ui/anim/animation.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

// Null when there is no player, or when the shell holds another type; callers have to test it.
Player* playerOf(Services& s) { return dynamic_cast<Player*>(s.shell.player.get()); }

std::shared_ptr<Game> findGame(Services& s, const std::string& id) {
  Player* player = playerOf(s);
  if (!player) return nullptr;
  // Empty slots in the list are skipped; the first match with the id wins, and an unknown id gives
  // null.
  for (const auto& game : player->games)
    if (game && game->objectId == id) return game;
  return nullptr;
}

std::function<void(const std::string&)> soundPlayer(Services& s) {
  // Both services are looked up at each call, not when the callback is made, so one that is set
  // later is still used. A name without a sound stays silent.
  return [&s](const std::string& name) {
    if (!s.sounds || !s.audio) return;
    if (const auto sound = s.sounds->handle(name)) s.audio->play(*sound);
  };
}

}  // namespace

void installQuizScenes(Services& s) {
  // The set-up's running category animation, on its way to the countdown.
  auto headerAnimation = std::make_shared<std::shared_ptr<Animation>>();
  // The loading tips, read once: they keep the language of that first read.
  auto tips = std::make_shared<std::optional<std::vector<std::string>>>();

  s.scenes->setFactory(GameLoading::kName, [&s, headerAnimation, tips] {
    Player* player = playerOf(s);
    if (!player) throw std::runtime_error("the round set-up needs the player");
    return std::make_unique<GameLoading>(GameLoading::Context{
        .ui = uiContextOf(s),
        .scenes = *s.scenes,
        .findGame = [&s](const std::string& id) { return findGame(s, id); },
        .findPlaylist = [player](const std::string& id) { return player->playlists().getPlaylist(id); },
        .request =
            [&s](const std::string& name, const Value& payload, RoundSetUp::Answer answer) {
              if (!s.serverAPI) return;
              s.serverAPI->request(name, payload, std::move(answer));
            },
        .player = *player,
        .playSound = soundPlayer(s),
        .showError =
            [&s](const Value& error, std::function<void()> closed) {
              // Without a popup manager `closed` runs at once, so the set-up does not wait for a
              // popup that cannot appear.
              if (PopupManager* popups = popupManager(s.shell)) return popups->showError(error, "generic", "", closed);
              closed();
            },
        .hideNotifications =
            [&s] {
              if (s.shell.achievements) s.shell.achievements->hideNotifications();
            },
        .handOverAnimation = [headerAnimation](std::shared_ptr<Animation> a) { *headerAnimation = std::move(a); },
        .tips = [&s, tips]() -> const std::vector<std::string>& {
          // The reference returned points into the shared optional, which this callback helps keep
          // alive after the first read.
          if (!*tips) *tips = MovingText::readTips(s.texts);
          return **tips;
        },
    });
  });

  // Taking the animation empties the slot: the first countdown to ask gets it, and a later one
  // gets null until a set-up fills the slot again.
  s.scenes->setFactory(CountdownLoading::kName, [&s, headerAnimation] {
    return std::make_unique<CountdownLoading>(CountdownLoading::Context{
        .ui = uiContextOf(s),
        .scenes = *s.scenes,
        .findGame = [&s](const std::string& id) { return findGame(s, id); },
        .categoryTitle = [&s](const std::string& playlistId) -> std::string {
          auto* player = dynamic_cast<Player*>(s.shell.player.get());
          const Playlist* playlist = player ? player->playlists().getPlaylist(playlistId) : nullptr;
          // A missing player or an unknown playlist gives a blank title; unlike the other two
          // scenes, the countdown can be built without a player.
          return playlist ? playlist->title : std::string();
        },
        .playSound = soundPlayer(s),
        .takeHeaderAnimation = [headerAnimation] { return std::exchange(*headerAnimation, nullptr); },
    });
  });

  s.scenes->setFactory(QuizScreen::kName, [&s] {
    Player* player = playerOf(s);
    // Both are dereferenced in the context below, so a missing one has to stop the build here.
    if (!player || !s.localStorage) throw std::runtime_error("the quiz needs the player and the settings store");
    const PreviewPlayback preview = previewPlayback(s);
    return std::make_unique<QuizScreen>(QuizScreen::Context{
        .ui = uiContextOf(s),
        .scenes = *s.scenes,
        .files = *s.files,
        .findGame = [&s](const std::string& id) { return findGame(s, id); },
        .player = *player,
        .coins = [player] { return player->getCoins(); },
        .addCoins = [player](long long n) { player->addCoins(n); },
        .settings = *s.localStorage,
        .playSound = soundPlayer(s),
        .playPreview = preview.play,
        .stopPreview = preview.stop,
        .popups = s.shell.popups.get(),
        .makeHandOver =
            [&s, player](std::shared_ptr<Game> game, HandOverView& view) {
              // Runs when the quiz asks for its hand-over, not when the quiz is built, so
              // alwaysLevelUp is read from the config at that moment.
              return std::make_unique<RoundHandOver>(
                  RoundHandOver::Context{.game = std::move(game),
                                         .scores = player->scoresManager(),
                                         .player = *player,
                                         .profile = *player->profile,
                                         .lastSeenRate = player->lastSeenRate,
                                         .rateSeenOnce = player->rateSeenOnce,
                                         .settings = *s.localStorage,
                                         .alwaysLevelUp = truthy(field(s.config, "alwaysLevelUp")),
                                         .finishRound =
                                             [&s] {
                                               if (s.shell.achievements) s.shell.achievements->finishRound();
                                             },
                                         .view = view,
                                         .ads = s.roundEndAds});
            },
        .sendingScore =
            [&s, overlay = std::shared_ptr<LoadingPopup>()](bool shown) mutable {
              PopupManager* popups = popupManager(s.shell);
              if (!popups) return;
              // Made on the first call that finds a popup manager, then reused: a hide has to
              // reach the same overlay as its show.
              if (!overlay) overlay = std::make_shared<LoadingPopup>(*popups, "sending_score");
              if (shown) {
                overlay->show();
              } else {
                overlay->hide();
              }
            },
        .canOpen =
            [&s](const std::string& popup) {
              PopupManager* popups = popupManager(s.shell);
              // The quiz asks this before the level-up and rate popups; a false answer makes it
              // skip them and go on.
              return popups && popups->isRegistered(popup);
            },
    });
  });
}

}  // namespace vantrel
