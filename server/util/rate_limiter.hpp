#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace backend {

// At most `limit` events per key in each window of `windowMs`, on the caller's clock. The
// number of keys kept is bounded: expired ones are dropped when it is reached, and while
// every kept key is still live a new key is refused rather than let memory grow.
class RateLimiter {
 public:
  // Counts an event of a key in a window of the given length where every server process sees
  // the count: the count with this event, or none when the events are counted here.
  using SharedCount =
      std::function<std::optional<std::int64_t>(const std::string& key, std::int64_t nowMs, std::int64_t windowMs)>;

  RateLimiter(int limit, std::int64_t windowMs, std::size_t maxKeys = 100000, SharedCount shared = {})
      : limit_(limit), windowMs_(windowMs), maxKeys_(maxKeys), shared_(std::move(shared)) {}

  // Counts an event for `key`; false when the key has used up its window.
  bool allow(const std::string& key, std::int64_t nowMs);

 private:
  struct Window {
    std::int64_t startMs = 0;
    int count = 0;
  };
  void dropExpired(std::int64_t nowMs);

  const int limit_;
  const std::int64_t windowMs_;
  const std::size_t maxKeys_;
  const SharedCount shared_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace backend
