/*
 * Counts events per key in fixed windows, through the shared counter when it gives a count and
 * otherwise in a map under a mutex.
 */
#include "util/rate_limiter.hpp"

namespace backend {

bool RateLimiter::allow(const std::string& key, std::int64_t nowMs) {
  if (shared_)
    if (const std::optional<std::int64_t> count = shared_(key, nowMs, windowMs_)) return *count <= limit_;
  std::lock_guard lock(mutex_);
  auto it = windows_.find(key);
  if (it == windows_.end()) {
    // The sweep visits every key, so it waits until the map is full.
    if (windows_.size() >= maxKeys_) dropExpired(nowMs);
    if (windows_.size() >= maxKeys_) return false;
    it = windows_.emplace(key, Window{nowMs, 0}).first;
  }
  Window& window = it->second;
  // A window that has run out restarts at this event.
  if (nowMs - window.startMs >= windowMs_) window = Window{nowMs, 0};
  if (window.count >= limit_) return false;
  ++window.count;
  return true;
}

void RateLimiter::dropExpired(std::int64_t nowMs) {
  for (auto it = windows_.begin(); it != windows_.end();)
    it = nowMs - it->second.startMs >= windowMs_ ? windows_.erase(it) : std::next(it);
}

}  // namespace backend
