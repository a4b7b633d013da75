/*
 * Shows a sign-in error: the text group fades in, its warning sign pulses twice and settles, then
 * the group fades out. MenuErrorAnimation places and times the parts, while WarningPulses keeps
 * the ids of its timers and transitions so that they can be cancelled together. Its callbacks use
 * the object itself, so cancel() has to run before it is destroyed.
 */
#include "scenes/menu_error_animation.hpp"

#include "core/value.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/paragraph.hpp"

namespace vantrel {

namespace {

double numberOf(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  return v.is_number() ? v.get<double>() : 0;
}

engine::TransitionParams scaleTo(double scale, bool vertical, engine::EasingFunction easing) {
  engine::TransitionParams p;
  p.time = WarningPulses::kHalfMs;
  p.easing = easing;
  p.properties["xScale"] = scale;
  if (vertical) p.properties["yScale"] = scale;
  return p;
}

// The transition is given shared ownership of the group. Its id is not kept, so cancelling the
// pulses leaves the fades running.
void fade(engine::Transitions& transitions, engine::DisplayObject& group, double alpha, double delay) {
  engine::TransitionParams p;
  p.time = MenuErrorAnimation::kFadeMs;
  p.delay = delay;
  p.properties["alpha"] = alpha;
  transitions.to(group.shared_from_this(), std::move(p));
}

}  // namespace

// One pulse is two transitions, up to kScale and back to 1, the second started when the first
// completes. Both ids are recorded, as either may be the one running when cancel() is called.
void WarningPulses::grow(const std::shared_ptr<engine::DisplayObject>& sign, engine::Transitions& tx) {
  engine::TransitionParams up = scaleTo(kScale, true, engine::easing::linear);
  std::weak_ptr<engine::DisplayObject> weak = sign;
  up.onComplete = [this, weak, &tx] {
    if (auto target = weak.lock()) transitions.push_back(tx.to(target, scaleTo(1, true, engine::easing::linear)));
  };
  transitions.push_back(tx.to(sign, std::move(up)));
}

void WarningPulses::start(engine::DisplayObject& sign, double startMs, double gapMs, engine::Loop& loop,
                          engine::Transitions& tx) {
  std::weak_ptr<engine::DisplayObject> weak = sign.shared_from_this();
  auto pulse = [this, weak, &tx] {
    if (auto target = weak.lock()) grow(target, tx);
  };
  auto settle = [this, weak, &tx] {
    if (auto target = weak.lock()) transitions.push_back(tx.to(target, scaleTo(1, false, engine::easing::linear)));
  };
  // A start of 0 pulses at once without a timer. With start 500 and gap 400 the pulses come at 500
  // and 900 ms, and settle at 500 + 2 * 400 = 1300.
  for (double at : {startMs, startMs + gapMs}) {
    if (at <= 0)
      pulse();
    else
      timers.push_back(loop.performWithDelay(at, pulse));
  }
  timers.push_back(loop.performWithDelay(startMs + 2 * gapMs, settle));
}

void WarningPulses::cancel(engine::Loop& loop, engine::Transitions& tx, engine::DisplayObject* sign) {
  for (engine::TimerId id : timers) loop.cancel(id);
  for (engine::TransitionId id : transitions) tx.cancel(id);
  timers.clear();
  transitions.clear();
  // A pulse cut short would leave the sign enlarged, so its scale is put back by hand.
  if (sign) sign->xScale = sign->yScale = 1;
}

MenuErrorAnimation::MenuErrorAnimation(SceneFiller& sceneFiller, Screens& screens, engine::Loop& loop,
                                       engine::Transitions& transitions)
    : sceneFiller_(sceneFiller), screens_(screens), loop_(loop), transitions_(transitions) {}

// Passes no sign: only the timers and transitions matter here, and the filler need not be asked
// for an element during teardown.
MenuErrorAnimation::~MenuErrorAnimation() { pulses_.cancel(loop_, transitions_, nullptr); }

void MenuErrorAnimation::cancel() { pulses_.cancel(loop_, transitions_, sceneFiller_.getElement("warning_sign")); }

void MenuErrorAnimation::anim(const std::string& textKey) {
  // Stored before the early return, so the key is kept even when the layout lacks the pieces to
  // show it.
  txt_ = textKey;
  engine::DisplayObject* sign = sceneFiller_.getElement("warning_sign");
  Element* line = sceneFiller_.getElementClass("error_1");
  auto paragraph = line ? std::dynamic_pointer_cast<Paragraph>(line->widget) : nullptr;
  engine::Group* group = sceneFiller_.getGroup("error_group");
  // A missing reference frame only skips the shift of the sign; the text and the animation still
  // run.
  const Value* reference = screens_.findFrame("error_group", kReferenceScreen);
  if (!sign || !paragraph || !group) return;

  paragraph->refreshText(textKey);
  sign->alpha = 1;
  engine::DisplayObject* lineGroup = paragraph->element();
  if (lineGroup) lineGroup->alpha = 1;

  // The layout's measures are phone points; tablets draw them larger.
  const double scale = screens_.symbol("GAME_SCALE");
  if (reference && lineGroup) {
    // With y_high_diff 10 and a scale of 2 the sign moves down 20. A missing measure reads as 0
    // and leaves it in place.
    const double drop = numberOf(*reference, "y_high_diff") * scale;
    // Only text taller than kWrappedHeight moves the sign. The limit on y keeps repeated long
    // errors from pushing it ever lower.
    if (lineGroup->contentBounds().height() > kWrappedHeight * scale && sign->y <= numberOf(*reference, "y") + drop)
      sign->y += drop;
  }

  fade(transitions_, *group, 1, 0);
  // Pulses at 500 and 900 ms; the sign settles at 1300 ms and the group fades out after it.
  pulses_.start(*sign, kFadeMs, 2 * kBaseMs / 5, loop_, transitions_);
  // Both fades are queued now; this one's delay is 500 + 800 plus one half-pulse, which leaves the
  // settling transition time to finish.
  fade(transitions_, *group, 0, kFadeMs + 4 * kBaseMs / 5 + WarningPulses::kHalfMs);
}

}  // namespace vantrel
