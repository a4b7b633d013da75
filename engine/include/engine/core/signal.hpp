#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace engine {

using ListenerId = std::uint64_t;

// A list of listeners called in the order they were added. A listener that
// returns true consumes the event: later listeners do not see it.
template <class Event>
class Signal {
 public:
  using Listener = std::function<bool(const Event&)>;

  ListenerId add(Listener listener) {
    const ListenerId id = ++lastId_;
    listeners_.emplace(id, std::move(listener));
    return id;
  }
  bool remove(ListenerId id) { return listeners_.erase(id) > 0; }
  bool empty() const { return listeners_.empty(); }

  // `invoke` runs each listener (the loop passes its error guard here).
  // Listeners added or removed while emitting take effect for the next event.
  template <class Invoke>
  bool emit(const Event& event, Invoke&& invoke) {
    const auto snapshot = listeners_;
    for (const auto& [id, listener] : snapshot) {
      if (!listeners_.count(id)) continue;
      bool consumed = false;
      invoke([&] { consumed = listener(event); });
      if (consumed) return true;
    }
    return false;
  }

 private:
  std::map<ListenerId, Listener> listeners_;
  ListenerId lastId_ = 0;
};

}  // namespace engine
