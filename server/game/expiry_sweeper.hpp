#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "store/store.hpp"
#include "util/clock.hpp"

namespace backend::game {

// Expires matches left without a move for kMatchExpiredSeconds even when neither player comes
// back, so that results, ratings and boards settle. Due-ness is read on the server's clock;
// readers still expire what they find due between two passes.
class ExpirySweeper {
 public:
  static constexpr std::chrono::milliseconds kDefaultInterval{60 * 1000};

  ExpirySweeper(Store& store, const Clock& clock, std::chrono::milliseconds interval = kDefaultInterval);
  ~ExpirySweeper();
  ExpirySweeper(const ExpirySweeper&) = delete;
  ExpirySweeper& operator=(const ExpirySweeper&) = delete;

  // A pass at once (matches that fell due while the server was down), then one per interval.
  void start();
  void stop();

  // One pass now: every due match, a page at a time, each page in one transaction.
  // The number of matches expired.
  std::size_t sweep();

  // Passes finished by the background thread; waits until there have been at least n.
  std::uint64_t passes() const;
  void waitForPasses(std::uint64_t n);

 private:
  static constexpr int kPage = 500;
  // Expires the due matches of one page; false when the page was the last.
  bool sweepPage(const std::string& cutoff, std::size_t& expired);
  void run();

  Store& store_;
  const Clock& clock_;
  std::chrono::milliseconds interval_;
  // Matches last saved at or before it were looked at by an earlier pass, so a pass only reads
  // those that fell due since, not every old finished match.
  std::optional<std::string> sweptUpTo_;
  std::mutex sweepMutex_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t passes_ = 0;
  std::thread thread_;
};

}  // namespace backend::game
