#include "engine/input/touch_input.hpp"

#include <cmath>
#include <set>

namespace engine {

namespace {

// A strong reference for the length of a dispatch, so that a listener that
// removes an object cannot free it under us; null for objects not owned by shared_ptr.
std::shared_ptr<DisplayObject> keep(DisplayObject& object) { return object.weak_from_this().lock(); }

}  // namespace

TouchInput::TouchInput(Loop& loop, Group& stage) : loop_(loop), stage_(stage) {}

TouchInput::Live* TouchInput::findLive(int id) {
  const auto it = live_.find(id);
  return it == live_.end() ? nullptr : &it->second;
}

void TouchInput::touch(const std::string& phase, double x, double y, int id) {
  const bool began = phase == "began";
  const bool finished = phase == "ended" || phase == "cancelled";
  if (!began && !finished && phase != "moved") return;

  const double now = loop_.now();
  if (began) {
    // A finger that starts again without having ended (a lost release) ends first.
    if (const Live* old = findLive(id)) touch("cancelled", old->lastX, old->lastY, id);
    live_[id] = Live{x, y, now, x, y, false, false, false, 0, {}, {}};
  }
  Live* live = findLive(id);
  if (!live) return;  // moves and ends of a touch that never began
  live->lastX = x;
  live->lastY = y;
  if (std::hypot(x - live->xStart, y - live->yStart) > tapDistance) live->moved = true;

  dispatch(TouchEvent{phase, x, y, live->xStart, live->yStart, id, now, nullptr});
  if (!finished) return;

  live = findLive(id);
  if (!live) return;
  const bool tap = phase == "ended" && !live->moved && !live->handedOver && now - live->startTime <= tapTime;
  live_.erase(id);
  if (tap) dispatchTap({x, y});
}

bool TouchInput::deliver(DisplayObject& object, TouchEvent event) {
  event.target = &object;
  if (Live* live = findLive(event.id)) {
    if (auto strong = keep(object)) live->reached.emplace_back(strong);
  }
  return object.dispatchTouch(event, [&](const std::function<void()>& call) {
    // An object removed by one of its own listeners hears nothing more.
    if (!object.isRemoved()) loop_.guard(call, "touch");
  });
}

void TouchInput::dispatch(const TouchEvent& event) {
  Live* live = findLive(event.id);
  if (!live) return;
  live->reached.clear();
  if (live->focused) {
    // A focus object that has gone takes the rest of its touch with it.
    if (auto focus = live->focus.lock()) deliver(*focus, event);
    return;
  }
  const int handovers = live->handovers;
  propagate({event.x, event.y}, [&](DisplayObject& object) {
    if (deliver(object, event)) return true;
    // takeFocus from a listener moves the touch elsewhere: stop here.
    const Live* now = findLive(event.id);
    return !now || now->handovers != handovers;
  });
}

void TouchInput::dispatchTap(Point p) {
  propagate(p, [&](DisplayObject& object) {
    const TapEvent event{p.x, p.y, 1, &object};
    return object.dispatchTap(event, [&](const std::function<void()>& call) {
      if (!object.isRemoved()) loop_.guard(call, "tap");
    });
  });
}

void TouchInput::propagate(Point p, const std::function<bool(DisplayObject&)>& visit) {
  // Hold every object first: a listener may remove any of them.
  std::vector<std::shared_ptr<DisplayObject>> hits;
  for (DisplayObject* hit : hitTest(p)) {
    if (auto strong = keep(*hit)) hits.push_back(std::move(strong));
  }
  std::set<const DisplayObject*> visited;
  std::vector<std::shared_ptr<DisplayObject>> held;  // keeps visited addresses from being reused
  const auto offer = [&](const std::shared_ptr<DisplayObject>& object) {
    if (object->isRemoved() || !visited.insert(object.get()).second) return false;
    held.push_back(object);
    return visit(*object);
  };

  for (const auto& hit : hits) {
    if (hit->isRemoved()) continue;
    std::vector<std::shared_ptr<DisplayObject>> chain;
    for (DisplayObject* o = hit.get(); o && o != &stage_; o = o->parent()) {
      if (auto strong = keep(*o)) chain.push_back(std::move(strong));
    }
    for (const auto& object : chain) {
      if (offer(object)) return;
    }
  }
  // The stage is the backdrop: it hears what nothing consumed, also on empty space.
  if (auto stage = keep(stage_)) offer(stage);
}

void TouchInput::setFocus(DisplayObject* object, int id) {
  Live* live = findLive(id);
  if (!live) return;
  if (!object) {
    live->focused = false;
    live->focus = {};
    return;
  }
  auto strong = keep(*object);
  if (!strong || strong->isRemoved()) return;
  live->focused = true;
  live->focus = strong;
}

DisplayObject* TouchInput::focus(int id) const {
  const auto it = live_.find(id);
  return it != live_.end() && it->second.focused ? it->second.focus.get() : nullptr;
}

void TouchInput::takeFocus(DisplayObject& newOwner, const TouchEvent& event) {
  Live* live = findLive(event.id);
  auto owner = keep(newOwner);
  if (!live || !owner || owner->isRemoved()) return;
  if (live->focused && live->focus.get() == owner.get()) return;

  // The old owner: the focus object, else the object this event was delivered to.
  std::shared_ptr<DisplayObject> old;
  if (live->focused) {
    old = live->focus.lock();
  } else if (event.target) {
    for (const auto& reached : live->reached) {
      if (reached.get() == event.target) old = reached.lock();
    }
  }
  ++live->handovers;
  live->handedOver = true;
  const double xStart = live->xStart, yStart = live->yStart;
  const double now = loop_.now();

  // Cancel first: an old owner that clears the focus on "cancelled" must not
  // clear the new owner's.
  if (old && old != owner)
    deliver(*old, TouchEvent{"cancelled", event.x, event.y, xStart, yStart, event.id, now, nullptr});

  live = findLive(event.id);
  if (!live || owner->isRemoved()) return;
  live->focused = true;
  live->focus = owner;
  live->reached.clear();
  deliver(*owner, TouchEvent{"began", event.x, event.y, xStart, yStart, event.id, now, nullptr});
}

}  // namespace engine
