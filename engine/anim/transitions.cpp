/*
 * Animates numeric properties of display objects. Both to() and from() end in add(), which either
 * sets the end values at once or stores an entry that update() advances on each call until its
 * time is up. Instant transitions still report completion later, through a task posted to the
 * loop, and wait in a second map until then. Both maps share one id counter, so a transition can
 * be cancelled by id in either state. An id of 0 means that nothing was started.
 */
#include "engine/anim/transitions.hpp"

#include <vector>

namespace engine {

namespace {

// Negative or NaN durations and delays count as none.
double nonNegative(double ms) { return ms > 0 ? ms : 0; }

}  // namespace

Transitions::Transitions(Loop& loop) : loop_(loop) {}

TransitionId Transitions::to(const std::shared_ptr<DisplayObject>& target, TransitionParams params) {
  if (!target || target->isRemoved()) return 0;
  return add(target, std::move(params), {}, false);
}

// Jumps to the given values now and animates back to the present ones: an object with alpha 1 and
// a start of 0 is set to 0 and returns to 1. Properties the object does not have are skipped.
TransitionId Transitions::from(const std::shared_ptr<DisplayObject>& target, TransitionParams params) {
  if (!target || target->isRemoved()) return 0;
  std::map<std::string, std::pair<double, double>> values;
  for (const auto& [key, start] : params.properties) {
    const auto current = target->getProperty(key);
    if (!current) continue;
    // The current value has to be saved before the next line overwrites it, as it is the end of
    // the animation.
    values[key] = {start, *current};
    target->setProperty(key, start);
  }
  // With no targets left, update() has nothing to read at the start and keeps the pairs fixed
  // here.
  params.properties.clear();
  return add(target, std::move(params), std::move(values), true);
}

TransitionId Transitions::add(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                              std::map<std::string, std::pair<double, double>> fixedValues, bool fixed) {
  const TransitionId id = ++last_;
  const double time = nonNegative(params.time);
  const double delay = nonNegative(params.delay);

  // Zero time with a delay does not come this way. It waits as a normal entry, and the first
  // update after the delay finishes it.
  if (time == 0 && delay == 0) {
    if (fixed) {
      for (const auto& [key, fromTo] : fixedValues) target->setProperty(key, fromTo.second);
    } else {
      for (const auto& [key, value] : params.properties) target->setProperty(key, value);
    }
    // Posted rather than called here, so the caller has the id before onComplete runs.
    completeLater(id, Pending{target, target.get(), std::move(params.onComplete)});
    return id;
  }

  Active active{target,
                target.get(),
                loop_.now() + delay,
                time,
                params.easing ? params.easing : easing::linear,
                std::move(params.onComplete),
                std::move(params.properties),
                std::move(fixedValues),
                fixed};
  active_.emplace(id, std::move(active));
  return id;
}

// The posted task holds a weak reference to the map, so it does nothing if this object is gone by
// the time it runs.
void Transitions::completeLater(TransitionId id, Pending pending) {
  pending_->emplace(id, std::move(pending));
  loop_.post([weak = std::weak_ptr(pending_), id, loop = &loop_] {
    const auto pendings = weak.lock();
    if (!pendings) return;
    const auto it = pendings->find(id);
    if (it == pendings->end()) return;  // cancelled meanwhile
    // Moved out and erased before the callback, which may itself change the map.
    Pending done = std::move(it->second);
    pendings->erase(it);
    if (done.target && done.onComplete) loop->guard(done.onComplete, "transition");
  });
}

bool Transitions::cancel(TransitionId id) { return active_.erase(id) > 0 || pending_->erase(id) > 0; }

// Compares stored addresses without locking the target. Properties stay at their present values
// and onComplete is not called.
void Transitions::cancel(const DisplayObject* target) {
  if (!target) return;
  std::erase_if(active_, [&](const auto& entry) { return entry.second.identity == target; });
  std::erase_if(*pending_, [&](const auto& entry) { return entry.second.identity == target; });
}

void Transitions::cancelAll() {
  active_.clear();
  pending_->clear();
}

void Transitions::update(double now) {
  // onComplete may start or cancel transitions: walk a snapshot of the ids and
  // look each one up again; transitions made now wait for the next frame.
  std::vector<TransitionId> ids;
  ids.reserve(active_.size());
  for (const auto& entry : active_) ids.push_back(entry.first);

  for (const TransitionId id : ids) {
    auto it = active_.find(id);
    if (it == active_.end()) continue;
    const auto target = it->second.target.lock();
    if (!target) {
      active_.erase(it);  // removed objects drop their transitions silently
      continue;
    }
    Active& active = it->second;
    if (now < active.start) continue;
    if (!active.started) {
      // Start values are read now, after the delay, not when the transition was made.
      for (const auto& [key, end] : active.targets) {
        if (const auto current = target->getProperty(key)) active.values[key] = {*current, end};
      }
      active.started = true;
    }

    const double elapsed = now - active.start;
    const bool done = elapsed >= active.time;
    // Copied so that the loop does not depend on the entry while properties are being set; it is
    // looked up again afterwards.
    const auto values = active.values;
    const EasingFunction ease = active.easing;
    const double time = active.time;
    for (const auto& [key, fromTo] : values) {
      const auto [from, to] = fromTo;
      // With linear easing from 10 to 30 over 200 ms, 50 ms gives 10 + 20 * 0.25 = 15. The last
      // step sets the end value itself, whatever the easing returns.
      target->setProperty(key, done ? to : ease(elapsed, from, to - from, time));
    }
    if (!done) continue;

    it = active_.find(id);
    if (it == active_.end()) continue;
    auto onComplete = std::move(it->second.onComplete);
    // Erased first, so the callback sees this transition as finished and can start another on the
    // same object.
    active_.erase(it);
    if (onComplete) loop_.guard(onComplete, "transition");
  }
}

}  // namespace engine
