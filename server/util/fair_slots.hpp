#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace backend {

// A bounded number of slots handed out first come, first served: a freed slot goes straight
// to the longest waiter, and only that one is woken. A waiter whose `cancelled` flag is set
// while it waits leaves the queue without taking a slot.
class FairSlots {
 public:
  explicit FairSlots(int slots) : free_(slots) {}

  // True with a slot taken; false when cancelled first.
  bool acquire(const std::atomic<bool>* cancelled = nullptr);
  void release();
  int waiting() const;

 private:
  struct Waiter {
    std::condition_variable wake;
    bool granted = false;
  };

  mutable std::mutex mutex_;
  int free_;
  std::deque<Waiter*> queue_;
};

// Releases a slot on every way out.
class SlotHold {
 public:
  SlotHold(FairSlots& slots, const std::atomic<bool>* cancelled) : slots_(slots), held_(slots.acquire(cancelled)) {}
  ~SlotHold() {
    if (held_) slots_.release();
  }
  SlotHold(const SlotHold&) = delete;
  SlotHold& operator=(const SlotHold&) = delete;
  bool held() const { return held_; }

 private:
  FairSlots& slots_;
  bool held_;
};

}  // namespace backend
