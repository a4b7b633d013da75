#include "popups/popup_classes.hpp"

#include "engine/core/loop.hpp"
#include "popups/lives_popups.hpp"
#include "popups/message_popup.hpp"
#include "popups/rate_popup.hpp"
#include "popups/rate_popup_factory.hpp"
#include "popups/result_card_factories.hpp"
#include "popups/simple_message_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

void registerPopupClasses() {
  PopupManager::registerClass("MessagePopup", [](const PopupContext& c) { return std::make_shared<MessagePopup>(c); });
  PopupManager::registerClass("SimpleMessagePopup",
                              [](const PopupContext& c) { return std::make_shared<SimpleMessagePopup>(c); });
  // Without a set it stores nothing; installPopups hands it the set's settings and player.
  PopupManager::registerClass(
      "RatePopup", [](const PopupContext& c) { return std::make_shared<RatePopup>(c, RatePopup::Services{}); });
  // The result cards need the set's player: without one no card opens.
  for (const char* card : {"ResumePopup", "EndMatchPopup", "LevelUpPopup"})
    PopupManager::registerClass(card, [](const PopupContext&) { return std::shared_ptr<Popup>(); });
  // Without a set the lives popups do not open; installPopups hands them the set's player.
  registerLivesPopupsWithoutSet();
}

void installPopups(Services& s) {
  registerPopupClasses();
  // The rating prompt is handed the set's settings, store dialogs and player.
  registerRatePopup(s);
  // The round summary and the result cards, over the player.
  registerResultCards(s);
  registerLivesPopups(s);
  installPopupManager(s);
}

void MessageErrorPresenter::showError(const Value& response, std::function<void()> onClosed) {
  if (PopupManager* manager = popupManager(shell_)) {
    manager->showError(response, "generic", "", std::move(onClosed));
  } else if (onClosed) {
    // Nobody to show it: the caller must still go on.
    loop_.post(std::move(onClosed));
  }
}

void LoadingOverlayCloser::closeCurrentPopup() {
  if (PopupManager* manager = popupManager(shell_)) manager->closeLoadingOverlay();
}

}  // namespace vantrel
