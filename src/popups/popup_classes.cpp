#include "popups/popup_classes.hpp"

#include "core/services.hpp"
#include "popups/message_popup.hpp"
#include "popups/simple_message_popup.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

void registerPopupClasses() {
  PopupManager::registerClass("MessagePopup", [](engine::Group* g) { return std::make_shared<MessagePopup>(g); });
  PopupManager::registerClass("SimpleMessagePopup",
                              [](engine::Group* g) { return std::make_shared<SimpleMessagePopup>(g); });
}

void installPopups(Services& s) {
  registerPopupClasses();
  installPopupManager(s);
}

void MessageErrorPresenter::showError(const Value& response, std::function<void()> onClosed) {
  if (PopupManager* manager = popupManager()) {
    manager->showError(response, "generic", "", std::move(onClosed));
  } else if (onClosed) {
    // Nobody to show it: the caller must still go on.
    services().loop->post(std::move(onClosed));
  }
}

void LoadingOverlayCloser::closeCurrentPopup() { LoadingPopup::closeCurrentPopup(); }

}  // namespace vantrel
