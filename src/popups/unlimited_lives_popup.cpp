/*
 * Shows an information card whose three controls share one handler that hides it with the answer
 * false.
 */
#include "popups/unlimited_lives_popup.hpp"

namespace vantrel {

UnlimitedLivesPopup::UnlimitedLivesPopup(const PopupContext& context) : Popup(context) { create(); }

void UnlimitedLivesPopup::create() {
  frameGroup = "unlimited_lives_popup";
  _create();
}

void UnlimitedLivesPopup::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  if (sceneFiller) {
    std::weak_ptr<Popup> weak = weak_from_this();
    auto close = [weak](const UiEvent& e) {
      if (auto self = weak.lock()) self->hide({false});
      // The event's release callback may be empty, so it is tested first; it runs even when the
      // popup itself is gone.
      if (e.release) e.release();
    };
    for (const char* name : {"btn_ok", "close_btn", "touchzone_close"})
      sceneFiller->registerEvent(name, "onClick", close);
  }
  _show(std::move(onShown), std::move(onHidden), data);
}

}  // namespace vantrel
