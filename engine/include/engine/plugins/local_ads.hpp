#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/plugins/ads.hpp"

namespace engine {

class App;
class Group;

// The ad provider of the desktop: a placement loads after kLoadMs, and showing it
// draws a full-screen interstitial (the game's own advertisement) above everything,
// with a close button. Events: Loaded, ShowingEmpty (shown with none loaded),
// PausedForAd and Shown, then Closed and ResumedAfterAd. Named "ads_interstitial"
// and "ads_close" for scripts and tests.
class LocalAds final : public Ads {
 public:
  static constexpr double kLoadMs = 1000;

  explicit LocalAds(App& app) : app_(app) {}
  ~LocalAds() override;

  bool init(const AdsSettings& settings) override;
  bool createPlacement(const std::string& name) override;
  bool load(const std::string& placement) override;
  bool show(const std::string& placement) override;

  bool isShowing() const { return shown_ != nullptr; }
  // Closes the interstitial on screen, as its close button does.
  void close();

 private:
  void post(AdPhase phase, const std::string& placement);
  void draw(const std::string& placement);
  void stopKeepingInFront();

  App& app_;
  bool started_ = false;
  std::map<std::string, int> loaded_;  // ready ads by placement (any name loads: an ad network has no placements)
  std::shared_ptr<Group> shown_;
  ListenerId inFront_ = 0;  // the frame listener that keeps the interstitial above what opens later
  std::string shownPlacement_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
