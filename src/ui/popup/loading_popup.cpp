#include "ui/popup/loading_popup.hpp"

#include "core/log.hpp"
#include "core/services.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"

namespace vantrel {

LoadingPopup* LoadingPopup::current_ = nullptr;

namespace {

double longTimer() {
  const Value& t = field(field(services().config, "loading"), "longTimer");
  return t.is_number() ? t.get<double>() : 12000;
}

bool skeletalAnims() { return presentAndNotFalse(services().config, "skeletalAnims"); }

// One animation for all overlays, driven by one per-frame listener that lives
// as long as any overlay does.
struct SharedAnimation {
  engine::Loop* loop = nullptr;
  engine::ListenerId listener = 0;
  int overlays = 0;
  std::unique_ptr<Animation> animation;
  const LoadingPopup* drawnBy = nullptr;  // the overlay whose layout it draws into
  bool launched = false;

  void forget() {
    if (animation) animation->DeleteAnims();
    animation.reset();
    drawnBy = nullptr;
    launched = false;
  }
};

SharedAnimation& shared() {
  static SharedAnimation s;
  return s;
}

void swallowTouches(engine::DisplayObject* backdrop) {
  if (!backdrop) return;
  backdrop->addTouchListener([](const engine::TouchEvent&) { return true; });
  backdrop->addTapListener([](const engine::TapEvent&) { return true; });
}

}  // namespace

LoadingPopup::LoadingPopup(std::string text, engine::Group* parentGroup) : content(std::move(text)) {
  SharedAnimation& s = shared();
  ++s.overlays;
  engine::Loop* loop = services().loop;
  if (loop && s.loop != loop) {
    // Overlays left from another app's loop: their loop may be gone, so it is not touched.
    s.animation.reset();
    s.drawnBy = nullptr;
    s.launched = false;
    s.loop = loop;
    s.listener = loop->addFrameListener([](const engine::FrameEvent& event) {
      SharedAnimation& a = shared();
      if (a.animation && a.launched) a.animation->update(event);
    });
  }
  create(parentGroup);
}

LoadingPopup::~LoadingPopup() {
  *alive_ = false;
  if (current_ == this) current_ = nullptr;
  SharedAnimation& s = shared();
  // The animation would otherwise keep drawing through this overlay's layout.
  if (s.drawnBy == this) s.forget();
  const bool loopAlive = hasServices() && services().loop && services().loop == s.loop;
  if (--s.overlays <= 0) {
    if (loopAlive && s.listener) s.loop->removeFrameListener(s.listener);
    s = SharedAnimation();
  }
  if (hasServices() && services().loop) {
    services().loop->cancel(lastTimer);
    services().loop->cancel(hideTimer_);
  }
  sceneFiller.reset();
  if (group && !group->isRemoved()) group->removeSelf();
}

void LoadingPopup::create(engine::Group* parentGroup) {
  active = false;
  longLoading = {};
  group = services().app->display().newGroup(parentGroup);
  group->alpha = 0;
  Value* frames = services().screens ? services().screens->getFrameGroup("loading_popup") : nullptr;
  if (!frames) {
    log("LOADING", "No layout for the loading overlay", 3);
    return;
  }
  sceneFiller = std::make_unique<SceneFiller>(frames, group.get());
  sceneFiller->createElements({{"loading_message", content}});
  swallowTouches(sceneFiller->getElement("dark_bg"));
}

Animation* LoadingPopup::sharedAnimation() { return shared().animation.get(); }

bool LoadingPopup::sharedAnimationLaunched() { return shared().launched; }

void LoadingPopup::closeCurrentPopup() {
  if (current_) current_->hide();
}

void LoadingPopup::underTopbar() {
  const Value& height = services().screens ? field(services().screens->symbols(), "TOPBAR_HEIGHT") : Value();
  group->y += height.is_number() ? height.get<double>() : 44;
}

bool LoadingPopup::show(std::function<void()> onShown, std::function<void(const Values&)> onHidden) {
  engine::Loop& loop = *services().loop;
  showMoment = loop.now();
  current_ = this;
  showCallback = std::move(onShown);
  hideCallback = std::move(onHidden);
  SharedAnimation& common = shared();
  if (!common.animation && skeletalAnims()) {
    common.animation = std::make_unique<Animation>(sceneFiller.get(), "loading_mask", "loading_mask", "loading_mask",
                                                   Value{{"scale", 0.5}, {"popup", true}});
    common.drawnBy = this;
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
    lastTimer = services().loop->performWithDelay(longTimer(), [this, alive] {
      if (alive.lock() && active) showLongWait();
    });
  };
  services().app->transitions().to(group, std::move(fade));
  group->toFront();
  if (skeletalAnims() && common.animation) {
    // A second overlay relaunches it: clear the first drawing, or it would stay frozen underneath.
    if (common.animation->groupAnim.get()) common.animation->DeleteAnims();
    common.launched = common.animation->launch().has_value();
  }
  return true;
}

void LoadingPopup::showLongWait() {
  log("LOADING", "Launch transition");
  const Value* frame = services().screens ? services().screens->findFrame("loading_long", "loading_popup") : nullptr;
  const Value place = frame ? *frame : Value::object();
  auto number = [&](const char* key, double fallback) {
    const Value& v = field(place, key);
    return v.is_number() ? v.get<double>() : fallback;
  };
  engine::TextOptions options;
  options.text = textFor("loading_long");
  options.font = uiKit::fontOf(field(place, "font").is_null() ? Value("m") : field(place, "font"));
  options.fontSize = number("fontSize", 14);
  options.width = number("w", 0);
  options.align = "center";
  auto text = services().app->display().newText(group.get(), options, number("x", 0), number("y", 0));
  text->name = "loading_long";
  text->setFillColor(1, 1, 1);
  text->alpha = 0.1;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 1;
  services().app->transitions().to(text, std::move(fade));
  longLoading = text;
}

bool LoadingPopup::hide() {
  if (!active) return false;
  engine::Loop& loop = *services().loop;
  const double shownFor = loop.now() - showMoment;
  if (shownFor < kMinimumMs) {
    // Too early: the overlay stays up until the minimum time after the last show.
    std::weak_ptr<bool> alive = alive_;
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
  shared().forget();
  std::weak_ptr<bool> alive = alive_;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 0;
  // The opener of this showing gets the answer, even if a new show comes during the fade.
  fade.onComplete = [alive, callback = hideCallback] {
    if (alive.lock() && callback) callback({Value(false)});
  };
  services().app->transitions().to(group, std::move(fade));
  return true;
}

}  // namespace vantrel
