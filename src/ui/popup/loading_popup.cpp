/*
 * Covers the screen during a wait and reports when the cover is up and when it is gone. The
 * constructor builds the layout into an invisible group; show() fades it in and then starts the
 * timer for the long-wait text, and hide() fades it out and answers with false. The animation
 * belongs to the shared LoadingOverlays: show() creates or relaunches it, hide() drops it. Fades
 * and timers can outlive the overlay, so their callbacks first lock a weak pointer to alive_,
 * which expires with the object.
 */
#include "ui/popup/loading_popup.hpp"

#include "core/log.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/popup/loading_overlays.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

// A missing or non-numeric setting gives 12000, so the long-wait text comes about 12200 ms after
// show(): 200 ms of fade, then the timer.
double longTimer(const Value& config) {
  const Value& t = field(field(config, "loading"), "longTimer");
  return t.is_number() ? t.get<double>() : 12000;
}

bool skeletalAnims(const Value& config) { return presentAndNotFalse(config, "skeletalAnims"); }

void swallowTouches(engine::DisplayObject* backdrop) {
  if (!backdrop) return;
  backdrop->addTouchListener([](const engine::TouchEvent&) { return true; });
  backdrop->addTapListener([](const engine::TapEvent&) { return true; });
}

}  // namespace

LoadingPopup::LoadingPopup(PopupManager& manager, std::string text, engine::Group* parentGroup)
    : content(std::move(text)), context_(manager.context()), shared_(manager.loading()) {
  shared_.added();
  create(parentGroup);
}

LoadingPopup::~LoadingPopup() {
  *alive_ = false;
  // Comes before sceneFiller is reset: an animation that draws through this overlay is deleted
  // here, while the layout it draws into still exists.
  shared_.removed(this);
  engine::Loop& loop = context_.ui.app.loop();
  loop.cancel(lastTimer);
  loop.cancel(hideTimer_);
  sceneFiller.reset();
  if (group && !group->isRemoved()) group->removeSelf();
}

void LoadingPopup::create(engine::Group* parentGroup) {
  active = false;
  longLoading = {};
  group = context_.ui.app.display().newGroup(parentGroup);
  group->alpha = 0;
  Value* frames = context_.ui.screens.getFrameGroup("loading_popup");
  if (!frames) {
    context_.ui.log.write("LOADING", "No layout for the loading overlay", 3);
    return;
  }
  sceneFiller = std::make_unique<SceneFiller>(context_.ui, frames, group.get());
  sceneFiller->createElements({{"loading_message", content}});
  swallowTouches(sceneFiller->getElement("dark_bg"));
}

void LoadingPopup::underTopbar() {
  const Value& height = field(context_.ui.screens.symbols(), "TOPBAR_HEIGHT");
  group->y += height.is_number() ? height.get<double>() : 44;
}

bool LoadingPopup::show(std::function<void()> onShown, std::function<void(const Values&)> onHidden) {
  engine::Loop& loop = context_.ui.app.loop();
  const Value& config = context_.ui.config;
  showMoment = loop.now();
  shared_.shown(this);
  // Stored before the active check, so a second show() replaces both callbacks; its onShown runs
  // only if the fade-in has not finished yet.
  showCallback = std::move(onShown);
  hideCallback = std::move(onHidden);
  if (!shared_.animation_ && skeletalAnims(config)) {
    shared_.animation_ = std::make_unique<Animation>(context_.ui, sceneFiller.get(), "loading_mask", "loading_mask",
                                                     "loading_mask", Value{{"scale", 0.5}, {"popup", true}});
    shared_.drawnBy_ = this;
  }
  if (active) return false;
  active = true;
  loop.cancel(lastTimer);
  lastTimer = 0;
  std::weak_ptr<bool> alive = alive_;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 1;
  fade.onComplete = [this, alive] {
    if (!alive.lock()) return;
    if (showCallback) showCallback();
    lastTimer = context_.ui.app.loop().performWithDelay(longTimer(context_.ui.config), [this, alive] {
      // hide() may have run before this timer existed and so had nothing to cancel; the active
      // check keeps the text away then.
      if (alive.lock() && active) showLongWait();
    });
  };
  context_.ui.app.transitions().to(group, std::move(fade));
  group->toFront();
  if (skeletalAnims(config) && shared_.animation_) {
    // A second overlay relaunches it: clear the first drawing, or it would stay frozen underneath.
    Animation& animation = *shared_.animation_;
    if (animation.groupAnim.get()) animation.DeleteAnims();
    // The frame listener leaves the animation alone when this launch drew nothing.
    shared_.launched_ = animation.launch().has_value();
  }
  return true;
}

void LoadingPopup::showLongWait() {
  context_.ui.log.write("LOADING", "Launch transition");
  const Value* frame = context_.ui.screens.findFrame("loading_long", "loading_popup");
  // Without a layout frame the lookups below fall back to font "m", size 14 and position 0, 0.
  const Value place = frame ? *frame : Value::object();
  auto number = [&](const char* key, double fallback) {
    const Value& v = field(place, key);
    return v.is_number() ? v.get<double>() : fallback;
  };
  engine::TextOptions options;
  options.text = textFor(context_.ui.texts, "loading_long");
  options.font = uiKit::fontOf(context_.ui, field(place, "font").is_null() ? Value("m") : field(place, "font"));
  options.fontSize = number("fontSize", 14);
  options.width = number("w", 0);
  options.align = "center";
  auto text = context_.ui.app.display().newText(group.get(), options, number("x", 0), number("y", 0));
  text->name = "loading_long";
  text->setFillColor(1, 1, 1);
  text->alpha = 0.1;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 1;
  context_.ui.app.transitions().to(text, std::move(fade));
  longLoading = text;
}

bool LoadingPopup::hide() {
  if (!active) return false;
  engine::Loop& loop = context_.ui.app.loop();
  const double shownFor = loop.now() - showMoment;
  // A hide() 50 ms after show() waits the remaining 150 ms and tries again; a show() in between
  // moves showMoment, so the retry is put off once more.
  if (shownFor < kMinimumMs) {
    // Too early: the overlay stays up until the minimum time after the last show.
    std::weak_ptr<bool> alive = alive_;
    // Repeated early calls replace the timer, so at most one retry is pending.
    loop.cancel(hideTimer_);
    hideTimer_ = loop.performWithDelay(kMinimumMs - shownFor, [this, alive] {
      if (alive.lock()) hide();
    });
    return false;
  }
  active = false;
  loop.cancel(lastTimer);
  lastTimer = 0;
  if (auto text = longLoading.lock()) text->removeSelf();
  longLoading = {};
  // Drops the shared animation whichever overlay it draws into; a later show() creates it again if
  // skeletalAnims is on.
  shared_.forget();
  std::weak_ptr<bool> alive = alive_;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 0;
  // The opener of this showing gets the answer, even if a new show comes during the fade.
  fade.onComplete = [alive, callback = hideCallback] {
    if (alive.lock() && callback) callback({Value(false)});
  };
  context_.ui.app.transitions().to(group, std::move(fade));
  return true;
}

}  // namespace vantrel
