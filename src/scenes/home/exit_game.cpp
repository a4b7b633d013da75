/*
 * Puts the question through the popup manager and acts only in its answer callback: a first value
 * equal to Status::SUCCESS leads on, and an empty or different answer changes nothing.
 */
#include "scenes/home/exit_game.hpp"

#include "core/enums.hpp"
#include "engine/native/native.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

void exitGame(const Value& config, PopupManager* popups, engine::Native* native, std::function<void()> callback) {
  if (!truthy(field(config, "android")) || !popups) return;
  const Value data = {{"popup_txt", "popup_exit_game"}, {"btn_txt_left", "popup_yes"}, {"btn_txt_right", "popup_no"}};
  popups->show("simple", data, [native, callback = std::move(callback)](const Values& answer) {
    if (answer.empty() || answer[0] != toInt(Status::SUCCESS)) return;
    if (callback)
      callback();
    else if (native)
      native->requestExit();
  });
}

}  // namespace vantrel
