/*
 * Shows the loading overlay, the connection popup and error popups through the shell's popup
 * manager. Where a popup cannot be shown, the callback is posted to the loop instead of being
 * called at once, so the waiting step still ends and its caller is not re-entered.
 */
#include "app/popup_connection_ui.hpp"

#include "core/shell_hooks.hpp"
#include "engine/core/loop.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

PopupConnectionUi::PopupConnectionUi(const ShellHooks& shell, engine::Loop& loop) : shell_(shell), loop_(loop) {}

PopupConnectionUi::~PopupConnectionUi() = default;

void PopupConnectionUi::showLoading() {
  PopupManager* manager = popupManager(shell_);
  if (!manager) return;
  if (!loading_) loading_ = std::make_unique<LoadingPopup>(*manager);
  loading_->show();
}

void PopupConnectionUi::hideLoading() {
  if (loading_) loading_->hide();
}

// Both lambdas hold their own copy of onClosed, because a switchPopup that returns false falls
// through to the posted answer. A popup closed without values answers with a null Value.
void PopupConnectionUi::openConnectionPopup(std::function<void(const Value& answer)> onClosed) {
  PopupManager* manager = popupManager(shell_);
  auto closed = [onClosed](const Values& answer) {
    if (onClosed) onClosed(answer.empty() ? Value() : answer.front());
  };
  if (manager && manager->isRegistered("connection") && manager->switchPopup("connection", Value::object(), closed))
    return;
  loop_.post([onClosed] {
    if (onClosed) onClosed(Value{{"code", kClosedCode}});
  });
}

void PopupConnectionUi::showError(const Value& error, const std::string& family, double fontSize,
                                  std::function<void()> onClosed) {
  if (PopupManager* manager = popupManager(shell_)) {
    manager->showError(error, family, "", std::move(onClosed), fontSize);
    return;
  }
  loop_.post([onClosed = std::move(onClosed)] {
    if (onClosed) onClosed();
  });
}

}  // namespace vantrel
