/*
 * Asks the player for a rating and records the decision. show() wires the choices to one shared
 * closing handler that varies by two flags, then displays the card, marks it as seen and adds an
 * enlarged tap area around the close button. The settings store, the native layer and the seen
 * marker may each be absent, and the step that needs them is then skipped.
 */
#include "popups/rate_popup.hpp"

#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/native/native.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/touchzone.hpp"

namespace vantrel {

namespace {

// A missing key and a value of another type both read as an empty string, so callers have one case
// to test.
std::string text(const Value& record, const char* key) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

double number(const Value& record, const char* key) {
  const Value& v = field(record, key);
  return v.is_number() ? v.get<double>() : 0;
}

}  // namespace

RatePopup::RatePopup(const PopupContext& context, Services services) : Popup(context), services_(std::move(services)) {
  create();
}

void RatePopup::create() {
  frameGroup = "rate_popup";
  _create();
}

void RatePopup::rated(bool openStore) {
  // Stored before the dialog is tried, so a dialog that does not open still leaves the player
  // marked as having rated.
  if (services_.settings) services_.settings->setKey("hasRated", true);
  if (!openStore || !services_.native) return;
  const Value& config = context().ui.config;
  engine::StoreOptions store;
  store.iOSAppId = text(config, "iOSAppId");
  store.supportedAndroidStores = {"google"};
  // What the player does in the store is not followed: the prompt has done its part.
  if (!services_.native->showRateDialog(store)) context().ui.log.write("RATE", "The rating dialog did not open", 2);
}

void RatePopup::show(const Value& given, PopupShown onShown, PopupHidden onHidden) {
  Value data = given.is_object() ? given : Value::object();
  // The row of choices is a layout of its own; without a name the first showing's.
  if (text(data, "layout").empty()) data["layout"] = kSoloLayout;
  if (sceneFiller) {
    std::weak_ptr<Popup> weak = weak_from_this();
    // The first flag stores hasRated, the second also opens the store: later passes (false,
    // false), never (true, false) and rate (true, true).
    auto close = [weak](bool rate, bool openStore) {
      return [weak, rate, openStore](const UiEvent& e) {
        // The strong reference lasts through the handler, keeping the popup alive across rated(),
        // the release and hide().
        auto self = std::static_pointer_cast<RatePopup>(weak.lock());
        if (self && rate) self->rated(openStore);
        if (e.release) e.release();
        if (self) self->hide({true});
      };
    };
    sceneFiller->registerEvent("touchzone_close", "onClick", close(false, false));
    sceneFiller->registerEvent("close_btn", "onClick", close(false, false));
    sceneFiller->registerEvent("touchzone_rate_later", "onClick", close(false, false));
    sceneFiller->registerEvent("touchzone_rate_never", "onClick", close(true, false));
    sceneFiller->registerEvent("btn_rate", "onClick", close(true, true));
  }
  _show(std::move(onShown), std::move(onHidden), data);
  // Seen, even when closed at once.
  if (services_.markSeen) services_.markSeen();
  addCloseZone();
}

void RatePopup::addCloseZone() {
  if (!sceneFiller) return;
  const Value* frame = context().ui.screens.findFrame("close_btn", frameGroup);
  engine::Group* card = sceneFiller->getGroup("popup_group");
  if (!frame || !card) return;
  // Only the size grows, the position stays the frame's: a 20 by 20 button gets an 80 by 80 zone.
  const ZoneArea area{number(*frame, "x"), number(*frame, "y"), number(*frame, "w") * kCloseZoneScale,
                      number(*frame, "h") * kCloseZoneScale};
  std::weak_ptr<Popup> weak = weak_from_this();
  auto zone = createTouchZone(context().ui.app.display(), area, card, Value::object(), [weak](const engine::TapEvent&) {
    if (auto self = weak.lock()) self->hide();
    return true;
  });
  if (zone) zone->name = "rate_close_zone";
}

}  // namespace vantrel
