/*
 * Shows the time left until the next life and offers to ask friends for more. After the card is
 * displayed, show() subscribes to the player's countdown, and onTick() redraws the digits or, once
 * the countdown has stopped, replaces them with the full-lives text. hide() and the destructor
 * both unsubscribe through stopListening(). askForLives() closes the card first and then opens the
 * friend picker, directly for a connected player and after the connection step for another.
 */
#include "popups/lives_popup_get_lives.hpp"

#include "core/enums.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "model/player.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

void setText(SceneFiller& filler, const char* name, const std::string& text) {
  // The cast gives null for an absent element as well as for one that is not a text, so both are
  // skipped.
  if (auto* t = dynamic_cast<engine::Text*>(filler.getElement(name))) t->setText(text);
}

double frameNumber(const Value* frames, const char* name, const char* key, double fallback) {
  if (!frames || !frames->is_array()) return fallback;
  for (const Value& f : *frames) {
    if (field(f, "_name") != name) continue;
    const Value& v = field(f, key);
    // The first frame with the name decides: if its key is missing or not a number, the fallback
    // is returned and later frames are not tried.
    return v.is_number() ? v.get<double>() : fallback;
  }
  return fallback;
}

}  // namespace

LivesPopupGetLives::LivesPopupGetLives(const PopupContext& context, LivesContext lives)
    : Popup(context), lives_(std::move(lives)) {
  create();
}

LivesPopupGetLives::~LivesPopupGetLives() { stopListening(); }

void LivesPopupGetLives::create() {
  frameGroup = "lives_popup_get_lives";
  _create();
}

Value LivesPopupGetLives::pickerData() {
  return {{"_frameGroup", "lives_popup_search"},
          {"_listGroup", "lives_popup_friendlist"},
          {"_popupType", toInt(PopupTypes::SELECT)},
          {"_searchMethod", toInt(SearchMethods::ASK_LIVES)},
          {"popup_title", "ask_lives"},
          {"label_facebook_btn", "send_btn"}};
}

void LivesPopupGetLives::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  if (sceneFiller) {
    std::weak_ptr<Popup> weak = weak_from_this();
    sceneFiller->registerEvent("close_btn", "onClick", [weak](const UiEvent& e) {
      if (auto self = weak.lock()) self->hide({false});
      if (e.release) e.release();
    });
    sceneFiller->registerEvent("touchzone_close", "onClick", [weak](const UiEvent&) {
      if (auto self = weak.lock()) self->hide({false});
    });
    // The popup may be hidden by askForLives(), so the release comes from the event and not from
    // the popup.
    sceneFiller->registerEvent("facebook_btn", "onClick", [weak](const UiEvent& e) {
      if (auto self = std::static_pointer_cast<LivesPopupGetLives>(weak.lock())) self->askForLives();
      if (e.release) e.release();
    });
  }
  _show(std::move(onShown), std::move(onHidden), data);
  if (LivesCountdown* countdown = lives_.player.livesCountdown.get()) {
    // The listener's copy of the token becomes its only owner once this block ends. listener_
    // therefore expires exactly when the countdown destroys the listener, which is how
    // stopListening() knows whether the id still counts.
    auto token = std::make_shared<int>(0);
    listener_ = token;
    std::weak_ptr<Popup> weak = weak_from_this();
    listenerId_ = countdown->onTick([weak, token](const TimeLeft& left, bool stopped) {
      if (auto self = std::static_pointer_cast<LivesPopupGetLives>(weak.lock())) self->onTick(left, stopped);
    });
  }
}

bool LivesPopupGetLives::hide(const Values& answer) {
  stopListening();
  // Lets the next show draw the full-lives text again, should the countdown still be stopped.
  fullShown_ = false;
  return _hide(answer);
}

// The id is used only while the token lives. Clearing listener_ makes a repeated call, such as the
// destructor's after hide(), do nothing.
void LivesPopupGetLives::stopListening() {
  // A listener the countdown already dropped (the player was reset) is gone anyway.
  if (!listener_.expired() && lives_.player.livesCountdown) lives_.player.livesCountdown->removeListener(listenerId_);
  listener_.reset();
}

void LivesPopupGetLives::onTick(const TimeLeft& left, bool stopped) {
  if (!active || !sceneFiller) return;
  SceneFiller& filler = *sceneFiller;
  if (stopped) {
    // Later stopped ticks find the text already in place, so the layout is changed once per
    // showing.
    if (fullShown_) return;
    fullShown_ = true;
    for (const char* name : {"timerMinutes", "timerSeconds", "timerDeuxPoints"}) {
      if (engine::DisplayObject* o = filler.getElement(name)) o->alpha = 0;
    }
    if (auto* next = dynamic_cast<engine::Text*>(filler.getElement("next_lives"))) {
      next->setText(textFor(context().ui.texts, "full_lives"));
      // The sentence has no digits beside it now, so it moves to its own position, and the anchor
      // of 0.5 centres it on that x.
      next->x = frameNumber(frames, "next_lives", "x_full", 0);
      next->anchorX = 0.5;
    }
    return;
  }
  // A negative time leaves the last digits standing.
  if (left.deltaTime < 0) return;
  setText(filler, "timerMinutes", left.minutes.value_or("00"));
  setText(filler, "timerSeconds", left.seconds.value_or("00"));
}

void LivesPopupGetLives::askForLives() {
  context().playSound("buttonDown");
  hide({false});
  PopupManager* popups = lives_.popups;
  // Captures the manager and not this popup, because it may run after the connection step, when
  // the closed card no longer exists.
  auto openPicker = [popups] {
    if (popups) popups->switchPopup("searchable_popup", pickerData());
  };
  if (lives_.player.isFacebookConnected()) {
    openPicker();
    return;
  }
  if (!lives_.facebookConnect) return;
  // A player who does not link the account hears nothing more: the popup is already closed.
  Promise(context().ui.app.loop(), lives_.facebookConnect()).and_then([openPicker](Deferred, const Values&) {
    openPicker();
  });
}

}  // namespace vantrel
