/*
 * Plays an ad network inside the app: a placement loads after a delay, shows as a drawn
 * full-screen card and closes with the card's button. init() has to come first. load() adds one
 * showing to the placement's stock in loaded_ and show() uses one up, with at most one card on
 * screen, held in shown_. Events reach onEvent from the loop, not from inside the call that caused
 * them.
 */
#include "engine/plugins/local_ads.hpp"

#include "engine/app.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/widgets/push_button.hpp"

namespace engine {

LocalAds::~LocalAds() {
  *alive_ = false;
  // The frame listener captures this, so it has to go before the object does.
  stopKeepingInFront();
  if (shown_) shown_->removeSelf();
}

void LocalAds::stopKeepingInFront() {
  if (inFront_) app_.loop().removeFrameListener(inFront_);
  // Zero stands for no listener, so a second call does nothing.
  inFront_ = 0;
}

void LocalAds::post(AdPhase phase, const std::string& placement) {
  std::weak_ptr<bool> alive = alive_;
  app_.loop().post([this, alive, phase, placement] {
    // onEvent is looked up on delivery, so a handler set after the call still hears of it.
    if (!alive.expired() && onEvent) onEvent(AdEvent{phase, placement, false, ""});
  });
}

bool LocalAds::init(const AdsSettings&) {
  started_ = true;
  return true;
}

bool LocalAds::createPlacement(const std::string& name) {
  if (!started_) return false;
  // emplace leaves an existing entry alone, so creating a placement again does not wipe its loaded
  // ads.
  loaded_.emplace(name, 0);
  return true;
}

bool LocalAds::load(const std::string& placement) {
  if (!started_) return false;
  std::weak_ptr<bool> alive = alive_;
  app_.loop().performWithDelay(kLoadMs, [this, alive, placement] {
    if (alive.expired()) return;
    // Two loads allow two showings. A placement that was not created starts here from 0.
    ++loaded_[placement];
    if (onEvent) onEvent(AdEvent{AdPhase::Loaded, placement, false, ""});
  });
  return true;
}

bool LocalAds::show(const std::string& placement) {
  // While a card is up, another show() is refused without an event; an empty placement does post
  // one.
  if (!started_ || shown_) return false;
  auto ready = loaded_.find(placement);
  if (ready == loaded_.end() || ready->second <= 0) {
    post(AdPhase::ShowingEmpty, placement);
    return false;
  }
  --ready->second;
  draw(placement);
  post(AdPhase::PausedForAd, placement);
  post(AdPhase::Shown, placement);
  return true;
}

void LocalAds::draw(const std::string& placement) {
  Display& display = app_.display();
  const double w = display.contentWidth(), h = display.contentHeight();
  const double cx = display.contentCenterX(), cy = display.contentCenterY();
  shownPlacement_ = placement;
  shown_ = display.newGroup();
  shown_->name = "ads_interstitial";
  // A network's interstitial covers the app: what the game opens meanwhile (a popup
  // after the round) stays under it until it closes.
  inFront_ = app_.loop().addFrameListener([this](const FrameEvent&) {
    if (shown_) shown_->toFront();
  });
  // Covers the letterbox margins too, and takes every touch.
  auto backdrop = display.newRect(shown_.get(), cx, cy, w * 3, h * 3);
  backdrop->setFillColor(0.07, 0.09, 0.2, 1);
  backdrop->isHitTestable = true;
  backdrop->addTouchListener([](const TouchEvent&) { return true; });
  backdrop->addTapListener([](const TapEvent&) { return true; });

  auto card = display.newRoundedRect(shown_.get(), cx, cy, w - 40, h * 0.55, 14);
  card->setFillColor(0.98, 0.55, 0.18, 1);
  // Circles at -80, -40, 0, 40 and 80 from the centre, the second and fourth set 16 units off the
  // row.
  for (int i = 0; i < 5; ++i) {
    // A row of notes, the game's own motif.
    auto note = display.newCircle(shown_.get(), cx - 80 + i * 40, cy - 40 + (i % 2) * 16, 10);
    note->setFillColor(1, 1, 1, 0.9);
  }
  auto headline = display.newText(shown_.get(), {"Challenge a friend!", "", 22, w - 60, 0, "center"}, cx, cy + 20);
  headline->setFillColor(1, 1, 1, 1);
  auto tagline =
      display.newText(shown_.get(), {"Six rounds. Five songs. One winner.", "", 13, w - 60, 0, "center"}, cx, cy + 52);
  tagline->setFillColor(1, 1, 1, 0.9);
  auto label = display.newText(shown_.get(), {"Advertisement", "", 10}, cx, 24);
  label->setFillColor(1, 1, 1, 0.6);

  PushButtonOptions button;
  button.name = "ads_close";
  button.x = w - 26;
  button.y = 26;
  button.width = 32;
  button.height = 32;
  button.cornerRadius = 16;
  button.label = "X";
  button.fontSize = 15;
  button.fillDefault = {1, 1, 1, 0.9};
  button.fillOver = {0.8, 0.8, 0.8, 1};
  button.onRelease = [this](const TouchEvent&) { close(); };
  PushButton::create(app_, shown_.get(), button);
}

void LocalAds::close() {
  if (!shown_) return;
  // Removed on a later turn: the button's own touch is still being handled.
  std::shared_ptr<Group> shown = std::move(shown_);
  // Empty from here on, so a second tap finds nothing to close and show() accepts another ad.
  shown_.reset();
  stopKeepingInFront();
  // The task holds the group and not this, so the card still goes if LocalAds is destroyed first.
  app_.loop().post([shown] { shown->removeSelf(); });
  post(AdPhase::Closed, shownPlacement_);
  post(AdPhase::ResumedAfterAd, shownPlacement_);
}

}  // namespace engine
