/*
 * Loads one popup layout and, at each show, ties its four controls to handlers that hide it with a
 * Status as the answer, which the base class carries back through onHidden.
 */
#include "popups/simple_message_popup.hpp"

#include "core/enums.hpp"

namespace vantrel {

SimpleMessagePopup::SimpleMessagePopup(const PopupContext& context) : Popup(context) { create(); }

void SimpleMessagePopup::create() {
  frameGroup = "simple_message_popup";
  _create();
}

void SimpleMessagePopup::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  if (sceneFiller) {
    std::weak_ptr<Popup> weak = weak_from_this();
    const PopupContext& context = this->context();
    auto answer = [weak, &context](Status status, bool sound) {
      // The context is copied into each handler, and the popup is held weakly, so a late tap finds
      // either a live popup or nothing to hide.
      return [weak, status, sound, sounds = context](const UiEvent&) {
        if (sound) sounds.playSound("buttonDown");
        if (auto self = weak.lock()) self->hide({toInt(status)});
      };
    };
    sceneFiller->registerEvent("close_btn", "onClick", answer(Status::NONE, false));
    sceneFiller->registerEvent("touchzone_close", "onClick", answer(Status::NONE, false));
    sceneFiller->registerEvent("left_btn", "onClick", answer(Status::SUCCESS, true));
    sceneFiller->registerEvent("right_btn", "onClick", answer(Status::FAIL, true));
  }
  _show(std::move(onShown), std::move(onHidden), data);
}

}  // namespace vantrel
