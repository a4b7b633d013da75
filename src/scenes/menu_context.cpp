/*
 * Gathers the services the sign-in screens share into one MenuContext. Pieces held by reference
 * pass through required(), so a missing one throws here and not later inside a scene.
 */
#include "scenes/menu_context.hpp"

#include <stdexcept>

#include "app/services.hpp"
#include "core/enums.hpp"
#include "core/sounds.hpp"
#include "engine/media/audio.hpp"
#include "engine/native/native.hpp"
#include "model/player.hpp"
#include "scenes/home/exit_game.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

template <class T>
T& required(T* piece, const char* what) {
  // The message names the piece, as in "the sign-in screens need the player".
  if (!piece) throw std::logic_error(std::string("the sign-in screens need ") + what);
  return *piece;
}

}  // namespace

MenuContext menuContextOf(Services& s, engine::Analytics& analytics) {
  // The cast gives null both for no player and for one of another type, and required() rejects
  // either.
  auto* player = dynamic_cast<Player*>(s.shell.player.get());
  PopupManager* popups = popupManager(s.shell);
  engine::Native* native = s.native;
  const Value& config = s.config;
  return MenuContext{
      .ui = uiContextOf(s),
      .files = required(s.files, "the files"),
      .config = s.config,
      .scenes = required(s.scenes.get(), "scene navigation"),
      .keys = required(s.keysManager.get(), "the back key"),
      .log = required(s.log.get(), "the log"),
      .analytics = analytics,
      .player = required(player, "the player"),
      .backend = required(s.serverAPI.get(), "the backend client"),
      .popups = required(popups, "the popup manager"),
      .playSound =
          [sounds = s.sounds, audio = s.audio](const std::string& name) {
            // Sound is optional: without the sound table or the audio engine, or for an unknown
            // name, playSound does nothing.
            if (!sounds || !audio) return;
            if (const auto sound = sounds->handle(name)) audio->play(*sound);
          },
      // On Android the back key asks before leaving; elsewhere it does nothing here.
      .exitGame = [popups, native, &config] { exitGame(config, popups, native); },
  };
}

}  // namespace vantrel
