/*
 * Turns the entries of a layout's animations into tweens and collects their values on every
 * update. Animator::update() asks each AnimInstance for its value, files it under the property
 * names that entry lists, and passes everything to the callback in one call. An instance waits out
 * its delay, eases from startValue to endValue and then stays there; animate() and
 * finishAnimation() both end in sendResult(), which gives the value its output type. The time
 * passed to update() has to come from the loop's own clock, since creation times are taken from
 * it.
 */
#include "ui/anim/animator.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/placeholders.hpp"
#include "engine/anim/easing.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

namespace {

// A number, or numeric text; nothing otherwise.
std::optional<double> numeric(const Value& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return readNumber(v.get<std::string>());
  return std::nullopt;
}

}  // namespace

AnimInstance::AnimInstance(const Value& entry, double now, Log& log, const TextSource* texts)
    : frame(entry), log_(log), texts_(texts) {
  log_.write("ANIMINSTANCE", "Create " + entry.dump(), 1);
  createTime = now;
  result = field(entry, "startValue");
  prepareAnimation();
}

void AnimInstance::prepareAnimation() {
  animation = Value{{"delay_before_transition", 0}, {"transition_duration", 500}, {"easing", "inOutSine"}};
  if (frame.is_object()) {
    // The entry's keys win over the defaults, and further keys such as value_type and
    // properties_to_animate are carried along.
    for (auto it = frame.begin(); it != frame.end(); ++it) animation[it.key()] = it.value();  // deep copies
  }
}

// Numeric text such as "300" counts; anything else means no delay.
double AnimInstance::delay() const { return numeric(field(animation, "delay_before_transition")).value_or(0); }

double AnimInstance::duration() const { return numeric(field(animation, "transition_duration")).value_or(500); }

const Value& AnimInstance::update(double now) {
  // The duration counts from the frame that starts the tween, not from the end of the delay:
  // created at 1000 with delay 200, a frame at 1210 sets start to 1210, and 500 ms then run out
  // after 1710.
  if (!started && now - createTime > delay()) startAnimation(now);
  if (started) {
    if (now - start > duration())
      finishAnimation();
    else
      animate(now);
  }
  return result;
}

void AnimInstance::startAnimation(double now) {
  start = now;
  started = true;
}

void AnimInstance::finishAnimation() { sendResult(numeric(field(animation, "endValue")).value_or(0)); }

void AnimInstance::sendResult(const Value& value) {
  const Value& type = field(animation, "value_type");
  const double n = numeric(value).value_or(0);
  if (type == "int") {
    // Rounds toward minus infinity: 2.9 gives 2 and -0.5 gives -1.
    result = static_cast<long long>(std::floor(n));
  } else if (type == "text") {
    const long long whole = static_cast<long long>(std::floor(n));
    const Value& templ = field(animation, "text_to_display");
    if (templ.is_string()) {
      auto filled = replaceHashed(templ.get<std::string>(), Value{{"value", whole}}, texts_);
      result = filled ? *filled : templ;
    } else {
      result = std::to_string(whole);
    }
  } else {
    result = value.is_null() ? Value(0) : value;
  }
}

void AnimInstance::animate(double now) {
  const double s = numeric(field(animation, "startValue")).value_or(0);
  const double e = numeric(field(animation, "endValue")).value_or(0);
  const double d = duration();
  const Value& name = field(animation, "easing");
  engine::EasingFunction ease = name.is_string() ? engine::findEasing(name.get<std::string>()) : nullptr;
  if (!ease) {
    log_.write("ANIMINSTANCE", "Unknown easing " + valueToText(name) + "; inOutSine is used", 3);
    // Stored so that later frames find a known name and the warning is logged once. The log line
    // comes first because name refers to this same value.
    animation["easing"] = "inOutSine";
    ease = engine::easing::inOutSine;
  }
  // The ease takes elapsed time, start, change and duration: 10 to 30 passes a change of 20. With
  // duration 0 the starting frame gets here, since 0 > 0 is false, and takes endValue directly.
  sendResult(d > 0 ? ease(now - start, s, e - s, d) : e);
}

Animator::Animator(const engine::Loop& loop, Log& log, const TextSource* texts, Value description, Callback callback)
    : frame(std::move(description)), animationCallback(std::move(callback)), loop_(loop), log_(log), texts_(texts) {
  const bool manual = frame.is_object() && presentAndNotFalse(field(frame, "settings"), "manually_triggered");
  if (!manual) prepareAnimation();
}

void Animator::reset() {
  // Progress is lost and delays begin again, as the tweens are rebuilt from the present frame.
  animations.clear();
  launch();
}

void Animator::launch() { prepareAnimation(); }

void Animator::prepareAnimation() {
  // The description may be the array itself or an object that holds it under "list".
  const Value& list = frame.is_object() && frame.contains("list") ? frame["list"] : frame;
  if (!list.is_array()) return;
  for (const auto& entry : list) {
    if (entry.is_object()) animations.push_back(std::make_unique<AnimInstance>(entry, loop_.now(), log_, texts_));
  }
}

void Animator::update(double now) {
  // When two entries name one property, the later one decides; if its value is still null, it
  // removes what the earlier one set.
  Value values = Value::object();
  for (auto& instance : animations) {
    const Value& value = instance->update(now);
    const Value& names = field(instance->animation, "properties_to_animate");
    if (!names.is_array()) continue;
    for (const auto& name : names) {
      if (!name.is_string() || name == "_processed") continue;
      if (value.is_null())
        values.erase(name.get<std::string>());
      else
        values[name.get<std::string>()] = value;
    }
  }
  if (animationCallback) animationCallback(values);
}

}  // namespace vantrel
