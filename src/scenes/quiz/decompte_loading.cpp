/*
 * Plays the numbers 3, 2, 1 as a chain in which appear and disappear schedule each other, and
 * destroy ends it. Each number takes two steps of equal length, one growing and one shrinking. A
 * missing layout or number changes what is drawn but not the timing, so the end callback still
 * comes.
 */
#include "scenes/quiz/decompte_loading.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

DecompteLoading::DecompteLoading(const UiContext& ui, engine::Group* group,
                                 std::function<void(const std::string&)> playSound)
    : ui_(ui), group_(group), playSound_(std::move(playSound)) {}

// The pending timer and transitions call back into this object, so they are cancelled first.
// Destroying it early drops the end callback without running it.
DecompteLoading::~DecompteLoading() {
  ui_.app.loop().cancel(timing_);
  ui_.app.transitions().cancel(growing_);
  ui_.app.transitions().cancel(shrinking_);
  if (sceneFiller_) sceneFiller_->destroy();
}

double DecompteLoading::stepMs() const {
  const Value& v = field(ui_.config, "countDown");
  // A missing, non-numeric, zero or negative setting falls back to 500 ms. A setting of 300 makes
  // the whole countdown last 6 × 300 = 1800 ms.
  return v.is_number() && v.get<double>() > 0 ? v.get<double>() : kDefaultMs;
}

engine::DisplayObject* DecompteLoading::number(int n) const {
  if (!sceneFiller_) return nullptr;
  const std::string name = kNumberPrefix + std::to_string(n);
  // A number may be a group or a single element in the layout; the group is preferred.
  if (engine::Group* g = sceneFiller_->getGroup(name)) return g;
  return sceneFiller_->getElement(name);
}

void DecompteLoading::launch(std::function<void()> endCallback) {
  endCallback_ = std::move(endCallback);
  Value* frames = ui_.screens.getFrameGroup(kLayout);
  if (!frames) ui_.log.write("COUNTDOWN", std::string("The layout ") + kLayout + " is missing", 4);
  sceneFiller_ = std::make_unique<SceneFiller>(ui_, frames, group_);
  if (frames) sceneFiller_->createElements();
  appear();
  if (playSound_) playSound_("countdown");
}

void DecompteLoading::appear() {
  if (engine::DisplayObject* current = number(indexNumber_)) {
    current->isVisible = true;
    engine::TransitionParams p;
    p.time = stepMs();
    p.easing = engine::easing::outElastic;
    p.properties = {{"xScale", 1}, {"yScale", 1}};
    growing_ = ui_.app.transitions().to(current->shared_from_this(), p);
  }
  // The timer, not the end of the growth, leads to the next step, so a number absent from the
  // layout doesn't stop the chain.
  timing_ = ui_.app.loop().performWithDelay(stepMs(), [this] {
    timing_ = 0;
    disappear();
  });
}

void DecompteLoading::disappear() {
  engine::DisplayObject* old = number(indexNumber_);
  // Lowered before the shrinking starts, so indexNumber() already gives 2 while the 3 shrinks.
  // After the 1 it reaches 0, and `next` ends the countdown.
  --indexNumber_;
  auto next = [this, old] {
    shrinking_ = 0;
    if (indexNumber_ >= 1) {
      if (old) old->isVisible = false;
      appear();
    } else {
      destroy();
    }
  };
  if (!old) {
    // A layout without this number still keeps the rhythm.
    timing_ = ui_.app.loop().performWithDelay(stepMs(), [this, next] {
      timing_ = 0;
      next();
    });
    return;
  }
  engine::TransitionParams p;
  p.time = stepMs();
  p.easing = engine::easing::outExpo;
  p.properties = {{"xScale", 0.01}, {"yScale", 0.01}};
  p.onComplete = next;
  shrinking_ = ui_.app.transitions().to(old->shared_from_this(), p);
}

void DecompteLoading::destroy() {
  if (sceneFiller_) {
    sceneFiller_->destroy();
    sceneFiller_.reset();
  }
  // The callback is moved to a local first and no member is touched after it, so it may delete
  // this object.
  if (auto end = std::move(endCallback_)) end();
}

}  // namespace vantrel
