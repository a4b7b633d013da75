/*
 * Plays the change from the old level to the new one. show() builds the star animation, displays
 * the card and starts two timers whose delays come from the layout: one reveals the banner, the
 * other calls newLevel(), which swaps the numbers and launches the stars. From then on a frame
 * listener drives updateAnims(). destroy() undoes all of this and is reached from both hide() and
 * the destructor, so timers and listener do not outlast the card.
 */
#include "popups/level_up_popup.hpp"

#include "core/local_storage.hpp"
#include "engine/app.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

namespace {

constexpr const char* kFrames = "level_up_popup";

std::int64_t autoCheckSeconds(const Value& config) {
  const Value& v = field(config, "facebookShareAutoCheckTime");
  return v.is_number() ? static_cast<std::int64_t>(v.get<double>()) : 86400;
}

}  // namespace

LevelUpPopup::LevelUpPopup(const PopupContext& context, ResultCardContext cards)
    : Popup(context),
      cards_(std::move(cards)),
      share_(cards_.settings, "fb_levelup", autoCheckSeconds(context.ui.config)) {
  create();
}

// Defined here because the unique_ptr needs the complete Animation type to delete it, and the
// header only declares that class. It also cleans up when the card goes without a hide().
LevelUpPopup::~LevelUpPopup() { destroy(); }

void LevelUpPopup::create() {
  frameGroup = kFrames;
  noHideTransition = true;
  _create();
}

double LevelUpPopup::stepDelay(const char* name) const {
  const Value* frame = context().ui.screens.findFrame(name, kFrames);
  if (!frame) return 0;
  const Value& animations = field(*frame, "animations");
  // The layout may give the animations as an object with a "list" or directly as an array. The
  // first entry alone counts: delays of 500 and 900 give 500, and an empty list gives 0.
  const Value& list = animations.is_object() ? field(animations, "list") : animations;
  const Value& first = list.is_array() && !list.empty() ? list[0] : Value();
  const Value& delay = field(first, "delay_before_transition");
  return delay.is_number() ? delay.get<double>() : 0;
}

void LevelUpPopup::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  const bool tablet = field(context().ui.config, "buffer") == "ipad";
  // Assigning a new animation deletes the one from an earlier show. The burst is drawn at full
  // scale on the tablet layout and at half scale elsewhere.
  stars_ = std::make_unique<Animation>(
      context().ui, sceneFiller.get(), "star_explosion", "stars_group", "star_explosion",
      Value{{"scale", tablet ? 1 : 0.5}, {"endAnimPath", "assets/popups/level_up/animation/"}, {"loop", true}});
  std::weak_ptr<Popup> weak = weak_from_this();
  if (sceneFiller) {
    sceneFiller->registerEvent("continue_btn", "onClick", [weak](const UiEvent& e) {
      auto self = std::static_pointer_cast<LevelUpPopup>(weak.lock());
      if (e.release) e.release();
      if (!self) return;
      // The tick is read at this moment, so a box ticked and then cleared reports nothing.
      if (self->share_.checked() && self->cards_.levelUp) self->cards_.levelUp();
      // The opener hears the close now (it leaves while the card is still up) and after the fade.
      if (auto closed = self->hideCallback) closed({});
      self->hide();
    });
    sceneFiller->registerEvent("share_fb_touchzone", "onClick", [weak](const UiEvent&) {
      if (auto self = std::static_pointer_cast<LevelUpPopup>(weak.lock())) self->share_.flip(self->cards_.now());
    });
  }
  _show(std::move(onShown), std::move(onHidden), data);
  if (!sceneFiller) return;
  if (engine::Group* banner = sceneFiller->getGroup("banner_groupe")) banner->toFront();
  share_.setUp(*sceneFiller, cards_.isFacebookConnected && cards_.isFacebookConnected(), false, cards_.now());
  engine::Loop& loop = context().ui.app.loop();
  // The timer holds a weak pointer, and its id is kept so that destroy() can cancel it if the card
  // closes before the delay is over.
  bannerTimer_ = loop.performWithDelay(stepDelay("banner_groupe"), [weak] {
    auto self = std::static_pointer_cast<LevelUpPopup>(weak.lock());
    if (!self || !self->sceneFiller) return;
    if (engine::Group* banner = self->sceneFiller->getGroup("banner_groupe")) banner->alpha = 1;
  });
  levelTimer_ = loop.performWithDelay(stepDelay("nb_text_2"), [weak] {
    if (auto self = std::static_pointer_cast<LevelUpPopup>(weak.lock())) self->newLevel();
  });
}

void LevelUpPopup::newLevel() {
  if (!sceneFiller) return;
  if (engine::DisplayObject* old = sceneFiller->getElement("nb_text_1")) old->alpha = 0;
  if (engine::DisplayObject* next = sceneFiller->getElement("nb_text_2")) next->alpha = 1;
  context().playSound("win");
  std::weak_ptr<Popup> weak = weak_from_this();
  // The id is kept for destroy(), which needs it to remove the listener.
  frameListener_ = context().ui.app.loop().addFrameListener([weak](const engine::FrameEvent& event) {
    if (auto self = std::static_pointer_cast<LevelUpPopup>(weak.lock())) self->updateAnims(event);
  });
  // Stays false when there is no animation or its launch gives no value; updateAnims() then does
  // nothing on each frame.
  launched_ = stars_ && stars_->launch().has_value();
  // The burst draws over its group: the new level and the title stay readable on it.
  for (const char* name : {"nb_text_2", "title"})
    if (engine::DisplayObject* o = sceneFiller->getElement(name)) o->toFront();
}

void LevelUpPopup::updateAnims(const engine::FrameEvent& event) {
  if (stars_ && launched_) stars_->update(event);
}

bool LevelUpPopup::hide(const Values& answer) {
  // The result is taken before the clean-up and returned after it. The stars and timers end with
  // this call, even if the card itself takes longer to leave.
  const bool hiding = _hide(answer);
  destroy();
  return hiding;
}

void LevelUpPopup::destroy() {
  engine::Loop& loop = context().ui.app.loop();
  loop.cancel(bannerTimer_);
  loop.cancel(levelTimer_);
  // The ids are zeroed and the stars reset so that a second call, from the destructor after
  // hide(), does not act on old ones. launched_ keeps its value, which is why updateAnims() tests
  // stars_ too.
  bannerTimer_ = levelTimer_ = 0;
  if (frameListener_) loop.removeFrameListener(frameListener_);
  frameListener_ = 0;
  if (stars_) stars_->DeleteAnims();
  stars_.reset();
}

}  // namespace vantrel
