/*
 * Registers the popups about lives under their class names. Each maker stored by
 * registerWithLives() calls livesContextOf() when a popup is requested, so it works with the
 * player the shell holds at that moment and yields no popup when there is none. A plain variant
 * registers the same names without any services.
 */
#include "popups/lives_popups.hpp"

#include "app/services.hpp"
#include "model/player.hpp"
#include "popups/accept_lives_popup.hpp"
#include "popups/lives_connection_ui.hpp"
#include "popups/lives_popup_connection.hpp"
#include "popups/lives_popup_get_lives.hpp"
#include "popups/unlimited_lives_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

template <class LivesPopup>
void registerWithLives(const char* className, Services& s) {
  PopupManager::registerClass(className, [&s](const PopupContext& c) -> std::shared_ptr<Popup> {
    auto lives = livesContextOf(s);
    if (!lives) return nullptr;
    return std::make_shared<LivesPopup>(c, *lives);
  });
}

}  // namespace

std::optional<LivesContext> livesContextOf(Services& s) {
  auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
  // Reached when the shell holds no player and also when it holds another type.
  if (!player) return std::nullopt;
  // The callback below keeps this raw pointer and does not own the player, so the shell must keep
  // the player alive while the context is in use.
  Player* p = player.get();
  return LivesContext{.player = *player,
                      .backend = s.serverAPI.get(),
                      .social = player->social().client().get(),
                      .popups = popupManager(s.shell),
                      .facebookConnect = facebookConnectOf(s, [p] { return p->isFacebookConnected(); })};
}

void registerLivesPopupsWithoutSet() {
  for (const char* className : {"LivesPopupGetLives", "LivesPopupConnection", "AcceptLivesPopup"})
    PopupManager::registerClass(className, [](const PopupContext&) { return std::shared_ptr<Popup>(); });
  // This popup is built from the popup context alone, so it works without services.
  PopupManager::registerClass("UnlimitedLivesPopup",
                              [](const PopupContext& c) { return std::make_shared<UnlimitedLivesPopup>(c); });
}

void registerLivesPopups(Services& s) {
  // Comes first because it also covers UnlimitedLivesPopup; the other three names are registered
  // again below with makers that use the services.
  registerLivesPopupsWithoutSet();
  registerWithLives<LivesPopupGetLives>("LivesPopupGetLives", s);
  registerWithLives<LivesPopupConnection>("LivesPopupConnection", s);
  registerWithLives<AcceptLivesPopup>("AcceptLivesPopup", s);
}

}  // namespace vantrel
