#include "util/fair_slots.hpp"

#include <algorithm>
#include <chrono>

namespace backend {
namespace {
// How often a waiter looks at its cancel flag, which is set without waking it.
constexpr auto kCancelCheck = std::chrono::milliseconds(20);
}  // namespace

bool FairSlots::acquire(const std::atomic<bool>* cancelled) {
  std::unique_lock lock(mutex_);
  if (cancelled && cancelled->load()) return false;
  if (free_ > 0 && queue_.empty()) {
    --free_;
    return true;
  }
  Waiter me;
  queue_.push_back(&me);
  while (!me.granted) {
    if (cancelled && cancelled->load()) {
      queue_.erase(std::find(queue_.begin(), queue_.end(), &me));
      return false;
    }
    if (cancelled)
      me.wake.wait_for(lock, kCancelCheck);
    else
      me.wake.wait(lock);
  }
  return true;
}

void FairSlots::release() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    ++free_;
    return;
  }
  // Handed over, not freed: nobody who comes later can take it first.
  Waiter* next = queue_.front();
  queue_.pop_front();
  next->granted = true;
  next->wake.notify_one();
}

int FairSlots::waiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

}  // namespace backend
