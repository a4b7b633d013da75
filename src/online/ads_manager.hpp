#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/plugins/ads.hpp"

namespace vantrel {

class Log;

// One full-screen ad provider as the facade drives it.
class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual void init() = 0;
  virtual bool showAd(const std::string& placement) = 0;
  virtual bool haveAdReady(const std::string& placement) = 0;
  // Whether haveAdReady is the provider's real answer; without it the facade answers true.
  virtual bool hasReadyCheck() const { return false; }
};

// Over an ad-mediation service (Apple devices): its placements load when it is made;
// cachedAds counts the ads announced ready and not yet shown (it may go below 0).
class MediationAdsManager final : public AdProvider {
 public:
  static constexpr const char* kFullscreen = "FullscreenPlacement";
  static constexpr const char* kTestId = "230";

  // Starts the service now, except in the simulator and on Android.
  MediationAdsManager(engine::Ads& ads, const Value& config, Log& log);
  ~MediationAdsManager() override;
  void init() override {}
  bool showAd(const std::string& placement) override;
  bool haveAdReady(const std::string& placement) override;

  bool canSeeAd = true;
  const std::map<std::string, int>& cachedAds() const { return cachedAds_; }

 private:
  void onEvent(const engine::AdEvent& event);

  engine::Ads& ads_;
  Log& log_;
  bool available_ = false;
  std::map<std::string, int> cachedAds_;
};

// Over an ad network's interstitial (Android): one ad loaded ahead, the next loaded after each show.
class NetworkAdsManager final : public AdProvider {
 public:
  static constexpr const char* kKind = "interstitial";

  NetworkAdsManager(engine::Ads& ads, const Value& config, Log& log);
  ~NetworkAdsManager() override;
  void init() override;
  // The placement is the network's business: there is one interstitial.
  bool showAd(const std::string& placement) override;
  // Takes one loaded ad when there is one.
  bool haveAdReady(const std::string& placement) override;
  void onEvent(const engine::AdEvent& event);

 private:
  engine::Ads& ads_;
  const Value& config_;
  Log& log_;
  int loaded_ = 0;
};

// What the quiz asks of the ads once the backend has taken a round and no level-up
// card is due.
class RoundEndAds {
 public:
  virtual ~RoundEndAds() = default;
  virtual void afterRound() = 0;
};

// The game's ads: a facade over the platform's provider; none in the social
// network's web build (config buildForFacebook). The home screen initialises it and
// allows ads (canSeeAd); the quiz shows one after an accepted round.
class AdsManager final : public RoundEndAds {
 public:
  // The placement the quiz asks about, and the one it shows (the names differ in case).
  static constexpr const char* kReadyPlacement = "fullscreenPlacement";
  static constexpr const char* kShownPlacement = "FullscreenPlacement";

  AdsManager(engine::Ads& ads, const Value& config, Log& log);
  ~AdsManager() override;

  // The provider on the first call only.
  bool init();
  bool showAd(const std::string& placement);
  bool haveAdReady(const std::string& placement);
  // The home screen's step after each refresh: init, then ads are allowed.
  void allowAds();
  // The full-screen ad when one is ready.
  void afterRound() override;

  bool initialized = false;
  bool canSeeAd = false;

 private:
  Log& log_;
  std::unique_ptr<AdProvider> provider_;
};

}  // namespace vantrel
