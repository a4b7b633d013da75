#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/loop.hpp"

namespace engine {

enum class AdPhase {
  Loaded,        // an ad of the placement is ready to show
  Failed,        // loading or showing failed
  NoAds,         // the network has no ad to give
  ShowingEmpty,  // asked to show with none ready
  Shown,
  Closed,
  PausedForAd,  // the app should pause while the ad covers it
  ResumedAfterAd,
};

struct AdEvent {
  AdPhase phase = AdPhase::Failed;
  std::string placement;
  bool isError = false;
  std::string message;
};

struct AdsSettings {
  std::string appId;   // the mediation service's app id, or
  std::string unitId;  // the ad network's interstitial unit id
  bool testMode = false;
  std::string testId;
  bool debug = false;
};

// Full-screen (interstitial) ads by placement: create, load, show. What
// happens is told through onEvent on loop turns.
class Ads {
 public:
  virtual ~Ads() = default;
  virtual bool init(const AdsSettings& settings) = 0;
  virtual bool createPlacement(const std::string& name) = 0;
  virtual bool load(const std::string& placement) = 0;
  virtual bool show(const std::string& placement) = 0;

  std::function<void(const AdEvent&)> onEvent;
};

// Where no ad provider exists: nothing starts, loads and shows fail through
// Failed events.
class UnavailableAds final : public Ads {
 public:
  explicit UnavailableAds(Loop& loop) : loop_(loop) {}
  ~UnavailableAds() override { *alive_ = false; }
  bool init(const AdsSettings&) override { return false; }
  bool createPlacement(const std::string&) override { return false; }
  bool load(const std::string& placement) override;
  bool show(const std::string& placement) override;

 private:
  void fail(const std::string& placement);

  Loop& loop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
