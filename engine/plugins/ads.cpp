/*
 * Answers every ad request with false at once and a Failed event later through the loop.
 */
#include "engine/plugins/ads.hpp"

namespace engine {

void UnavailableAds::fail(const std::string& placement) {
  std::weak_ptr<bool> alive = alive_;
  loop_.post([this, alive, placement] {
    // Checked when the task runs, so a handler set after the request still hears of it.
    if (alive.expired() || !onEvent) return;
    onEvent(AdEvent{AdPhase::Failed, placement, true, "ads not available"});
  });
}

bool UnavailableAds::load(const std::string& placement) {
  fail(placement);
  return false;
}

bool UnavailableAds::show(const std::string& placement) {
  fail(placement);
  return false;
}

}  // namespace engine
