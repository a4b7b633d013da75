/*
 * Shows the steps of the social connection through the game's popups and loading overlay. Both
 * pointers may be null, and the close callbacks then go through the loop instead of a popup.
 */
#include "scenes/new_game/popup_connection_ui.hpp"

#include "engine/core/loop.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

constexpr int kClosedByPlayer = 101;

}  // namespace

void PopupConnectionUi::showLoading() {
  if (loading_) loading_->show();
}

void PopupConnectionUi::hideLoading() {
  if (loading_) loading_->hide();
}

void PopupConnectionUi::openConnectionPopup(std::function<void(const Value& answer)> onClosed) {
  // The popup answers with a list, but the caller wants one value: the first, or a null Value when
  // the list is empty.
  auto closed = [onClosed](const Values& answer) { onClosed(answer.empty() ? Value() : answer.front()); };
  if (popups_ && popups_->switchPopup("connection", Value::object(), closed)) return;
  // Nobody to link the account with: as if the player had closed it.
  loop_.post([onClosed] { onClosed(Value{{"code", kClosedByPlayer}}); });
}

void PopupConnectionUi::showError(const Value& error, const std::string& family, double fontSize,
                                  std::function<void()> onClosed) {
  if (popups_) {
    popups_->showError(error, family, "", std::move(onClosed), fontSize);
    return;
  }
  // Posted rather than called, so the callback never runs inside the caller's own showError call.
  if (onClosed) loop_.post(std::move(onClosed));
}

}  // namespace vantrel
