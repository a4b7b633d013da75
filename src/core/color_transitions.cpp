#include "core/color_transitions.hpp"

#include "core/numbers.hpp"

namespace vantrel {

ColorTransitions::ColorTransitions(engine::Loop& loop) : loop_(loop) {
  listener_ = loop_.addFrameListener([this](const engine::FrameEvent& e) { onFrame(e.time); });
}

ColorTransitions::~ColorTransitions() { loop_.removeFrameListener(listener_); }

void ColorTransitions::transitionColor(engine::Handle<engine::DisplayObject> element, const engine::Color& start,
                                       const engine::Color& finish, double timeMs, std::function<void()> callback) {
  entries_.push_back({std::move(element), start, finish, timeMs, loop_.now(), std::move(callback)});
}

void ColorTransitions::onFrame(double now) {
  // Last to first, so that removing an entry keeps the rest in place.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    engine::DisplayObject* object = entries_[i].element.get();
    const double elapsed = now - entries_[i].startTime;
    if (!object) {
      // Its screen is gone: nothing left to colour or to tell.
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (elapsed > entries_[i].time) {
      // Ends on its finish colour, whether or not anyone waits for it.
      const engine::Color& c = entries_[i].finish;
      object->setFillColor(c.r, c.g, c.b, object->fill.a);
      auto callback = std::move(entries_[i].callback);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      if (callback) callback();
      continue;
    }
    const double t = entries_[i].time > 0 ? elapsed / entries_[i].time : 1;
    const engine::Color c = lerpColor(entries_[i].start, entries_[i].finish, t);
    object->setFillColor(c.r, c.g, c.b, object->fill.a);
  }
}

}  // namespace vantrel
