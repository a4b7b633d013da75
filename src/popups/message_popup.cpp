/*
 * Shows a one-button notice from whatever data the opener gives. The constructor runs create();
 * show() then completes the data through prepareData(), registers the button handlers, hands the
 * result to the base popup and finally resizes the text and the picture. The device's GAME_SCALE
 * feeds both the font size and the illustration size.
 */
#include "popups/message_popup.hpp"

#include <cmath>

#include "core/log.hpp"
#include "engine/display/text.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

MessagePopup::MessagePopup(const PopupContext& context) : Popup(context) { create(); }

void MessagePopup::create() {
  frameGroup = "message_popup";
  _create();
}

Value MessagePopup::prepareData(const Value& given, double gameScale) {
  Value data = given.is_object() ? given : Value::object();
  // Tests truthiness rather than presence, so a key that is there but falsy also takes its
  // default.
  auto fill = [&](const char* key, const Value& fallback) {
    if (!truthy(field(data, key))) data[key] = fallback;
  };
  fill("popup_logo", "assets/popups/small_popup/connexion/illu_connexion.png");
  fill("logo_width", 243);
  fill("logo_height", 189);
  if (!truthy(field(data, "popup_txt")) && !truthy(field(data, "error_code"))) data["popup_txt"] = "error_unknown";
  const Value& code = field(data, "error_code");
  data["error_code"] = truthy(code) ? " - Code: " + valueToText(code) : std::string();
  fill("color", "green");
  const Value& size = field(data, "fontSize");
  const double base = size.is_number() ? size.get<double>() : kDefaultFontSize;
  // Only half of the scale's excess over 1 counts, rounded down: 15 at scale 2 gives 15 * 1.5 =
  // 22.5, stored as 22.
  data["fontSize"] = std::floor(base * ((gameScale - 1) / 2 + 1));
  data.erase("callback");
  return data;
}

void MessagePopup::show(const Value& given, PopupShown onShown, PopupHidden onHidden) {
  const Value& scale = field(context().ui.screens.symbols(), "GAME_SCALE");
  scale_ = scale;
  Value data = prepareData(given, scale.is_number() ? scale.get<double>() : 1);
  context().ui.log.write("POPUP", data.dump());
  if (sceneFiller) {
    // Held weakly, so a registered handler does not keep the popup alive and a late click finds
    // nothing to hide.
    std::weak_ptr<Popup> weak = weak_from_this();
    sceneFiller->registerEvent("close_btn", "onClick", [weak](const UiEvent& e) {
      if (auto self = weak.lock()) self->hide();
      if (e.release) e.release();
    });
    sceneFiller->registerEvent("touchzone_close", "onClick", [weak](const UiEvent&) {
      if (auto self = weak.lock()) self->hide();
    });
    sceneFiller->registerEvent("ok_btn", "onClick", [weak, sounds = context()](const UiEvent& e) {
      sounds.playSound("buttonDown");
      if (auto self = std::static_pointer_cast<MessagePopup>(weak.lock())) {
        if (self->callback)
          self->callback();
        else
          self->hide();
      }
      if (e.release) e.release();
    });
  }
  _show(std::move(onShown), std::move(onHidden), data);
  // The illustration is drawn at a little over half its given size, whatever the picture.
  if (sceneFiller) {
    // The body takes the size computed for this device (the layout's is the phone default).
    if (auto* body = dynamic_cast<engine::Text*>(sceneFiller->getElement("message"))) {
      body->setFontSize(data["fontSize"].get<double>());
    }
    if (engine::DisplayObject* logo = sceneFiller->getElement("illustration")) {
      const double scale = kLogoScale * (scale_.is_number() ? scale_.get<double>() : 1);
      // The fallbacks are what the default picture gives at scale 1: 243 / 1.8 = 135 wide and 189
      // / 1.8 = 105 high.
      logo->setProperty("width", data["logo_width"].is_number() ? data["logo_width"].get<double>() * scale : 135.0);
      logo->setProperty("height", data["logo_height"].is_number() ? data["logo_height"].get<double>() * scale : 105.0);
    }
  }
}

}  // namespace vantrel
