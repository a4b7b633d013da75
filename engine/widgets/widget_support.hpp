#pragma once

#include <functional>
#include <memory>

#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"

namespace engine::widgets {

// The widget's own shared pointer, for callbacks that must not outlive it.
template <class T>
std::weak_ptr<T> weakOf(T& object) {
  return std::static_pointer_cast<T>(object.shared_from_this());
}

template <class T>
std::shared_ptr<T> liveOrNull(const std::weak_ptr<T>& weak) {
  auto strong = weak.lock();
  return strong && !strong->isRemoved() ? strong : nullptr;
}

// Calls tick every frame until it answers false or the object is gone or
// removed; the listener then removes itself, so a freed widget owes the loop nothing.
template <class T>
ListenerId runEachFrame(Loop& loop, T& object, std::function<bool(T&, const FrameEvent&)> tick) {
  auto id = std::make_shared<ListenerId>(0);
  *id = loop.addFrameListener([&loop, weak = weakOf(object), id, tick = std::move(tick)](const FrameEvent& e) {
    auto self = liveOrNull(weak);
    if (!self || !tick(*self, e)) loop.removeFrameListener(*id);
  });
  return *id;
}

}  // namespace engine::widgets
