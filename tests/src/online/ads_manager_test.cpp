/*
 * Runs the three ads managers against a provider that writes down what it is asked and agrees to
 * everything, then compares the written calls with the expected sequence. Settings go into the
 * shared config before a manager is made, since making one may already reach the provider. Loaded
 * and error events happen when a test sends them, so the ready checks depend on steps visible in
 * the test.
 */
#include <gtest/gtest.h>

#include "online/ads_manager.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// Records what the ads are asked; events come when the test sends them.
class RecordingAds final : public engine::Ads {
 public:
  std::vector<std::string> calls;
  engine::AdsSettings settings;
  bool init(const engine::AdsSettings& s) override {
    settings = s;
    calls.push_back("init");
    return true;
  }
  bool createPlacement(const std::string& name) override {
    calls.push_back("create " + name);
    return true;
  }
  bool load(const std::string& placement) override {
    calls.push_back("load " + placement);
    return true;
  }
  bool show(const std::string& placement) override {
    calls.push_back("show " + placement);
    return true;
  }
  void loaded(const std::string& placement) {
    // The handler may still be unset, so it is tested before the call. The false is the error
    // flag; the network test sends true with a message.
    if (onEvent) onEvent({engine::AdPhase::Loaded, placement, false, ""});
  }
};

class AdsManagerTest : public OnlineFixture {
 protected:
  void platform(bool apple) {
    config()["apple"] = apple;
    config()["android"] = !apple;
    config()["simulator"] = false;
  }
  RecordingAds ads;
};

TEST_F(AdsManagerTest, TheWebBuildHasNoAds) {
  config()["buildForFacebook"] = true;
  AdsManager manager(ads, config(), *services_.log);
  // With the home screen's permission already given, the refusals below can only come from the web
  // build.
  manager.canSeeAd = true;
  EXPECT_FALSE(manager.init());
  EXPECT_FALSE(manager.showAd("FullscreenPlacement"));
  EXPECT_FALSE(manager.haveAdReady("fullscreenPlacement"));
  EXPECT_TRUE(ads.calls.empty());
}

TEST_F(AdsManagerTest, EachPlatformShowsOnlyOnceTheHomeScreenAllowsIt) {
  struct Case {
    const char* name;
    bool apple;
    std::vector<std::string> atStart;  // what making and initialising the manager asks
    std::vector<std::string> shown;    // what one show asks
  };
  // Apple creates and loads a named placement; Android goes straight to loading interstitial, and
  // shows that even when asked for FullscreenPlacement. Either way a show is followed by a load
  // for the next ad.
  const Case cases[] = {{"apple",
                         true,
                         {"init", "create FullscreenPlacement", "load FullscreenPlacement"},
                         {"show FullscreenPlacement", "load FullscreenPlacement"}},
                        {"android", false, {"init", "load interstitial"}, {"show interstitial", "load interstitial"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform(c.apple);
    // Both cases share one recorder, so the calls of the previous platform must go. This comes
    // before the manager is made because construction may already call the provider.
    ads.calls.clear();
    AdsManager manager(ads, config(), *services_.log);
    EXPECT_TRUE(manager.init());
    EXPECT_TRUE(manager.init());
    EXPECT_EQ(ads.calls, c.atStart) << "a second init starts nothing again";
    EXPECT_TRUE(manager.haveAdReady("fullscreenPlacement")) << "whatever the provider's counts";
    ads.calls.clear();
    EXPECT_FALSE(manager.showAd("FullscreenPlacement")) << "before the home screen allowed ads";
    EXPECT_TRUE(ads.calls.empty());
    manager.canSeeAd = true;
    EXPECT_TRUE(manager.showAd("FullscreenPlacement"));
    EXPECT_EQ(ads.calls, c.shown);
  }
}

TEST_F(AdsManagerTest, TheRoundEndShowsTheFullScreenAdOnlyAfterHomeAllowedAds) {
  struct Case {
    const char* name;
    bool apple;
    std::vector<std::string> afterRound;  // what one round end asks once ads are allowed
  };
  const Case cases[] = {{"apple", true, {"show FullscreenPlacement", "load FullscreenPlacement"}},
                        {"android", false, {"show interstitial", "load interstitial"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform(c.apple);
    ads.calls.clear();
    AdsManager manager(ads, config(), *services_.log);
    RoundEndAds& roundEnd = manager;
    roundEnd.afterRound();
    // With position 0, rfind matches only at the start: it gives 0 for a show call and npos for
    // "load interstitial". Init and load calls are permitted at this stage.
    for (const std::string& call : ads.calls) EXPECT_NE(call.rfind("show", 0), 0u) << "shown before home allowed ads";
    // This test never calls init itself, so the manager must get initialised by its own steps, and
    // a repeated permission must add no calls.
    manager.allowAds();
    const std::size_t afterFirst = ads.calls.size();
    manager.allowAds();
    EXPECT_EQ(ads.calls.size(), afterFirst) << "the provider is initialised once";
    EXPECT_TRUE(manager.initialized);
    EXPECT_TRUE(manager.canSeeAd);
    ads.calls.clear();
    roundEnd.afterRound();
    EXPECT_EQ(ads.calls, c.afterRound);
  }
}

TEST_F(AdsManagerTest, MediationCountsAnnouncedAdsAndShowsEvenWithoutOne) {
  platform(true);
  config()["debug"] = true;
  MediationAdsManager mediation(ads, config(), *services_.log);
  EXPECT_TRUE(ads.settings.testMode);
  EXPECT_EQ(ads.settings.testId, MediationAdsManager::kTestId);
  EXPECT_FALSE(mediation.haveAdReady("FullscreenPlacement"));
  // Showing without a loaded ad still succeeds and takes the count down to -1. The first
  // announcement then brings it to 0, not ready yet, and the second to 1, which is ready.
  EXPECT_TRUE(mediation.showAd("FullscreenPlacement"));
  EXPECT_EQ(mediation.cachedAds().at("FullscreenPlacement"), -1);
  ads.loaded("FullscreenPlacement");
  EXPECT_FALSE(mediation.haveAdReady("FullscreenPlacement"));
  ads.loaded("FullscreenPlacement");
  EXPECT_TRUE(mediation.haveAdReady("FullscreenPlacement")) << "two announcements after the empty show";
  EXPECT_FALSE(mediation.showAd("OtherPlacement"));
  // Mediation showed an ad above without this flag being set, unlike AdsManager, so here the flag
  // has to close an open gate.
  mediation.canSeeAd = false;
  EXPECT_FALSE(mediation.showAd("FullscreenPlacement"));

  ads.calls.clear();
  config()["simulator"] = true;
  MediationAdsManager simulated(ads, config(), *services_.log);
  EXPECT_TRUE(ads.calls.empty()) << "no service in the simulator";
  EXPECT_FALSE(simulated.showAd("FullscreenPlacement"));
  EXPECT_FALSE(simulated.haveAdReady("FullscreenPlacement"));
}

TEST_F(AdsManagerTest, TheNetworkTakesOneLoadedAdPerReadyCheck) {
  platform(false);
  config()["ads"]["networkUnitId"] = "ca-app-pub-0000000000000000/0000000000";
  NetworkAdsManager network(ads, config(), *services_.log);
  network.init();
  EXPECT_EQ(ads.settings.unitId, "ca-app-pub-0000000000000000/0000000000");
  EXPECT_FALSE(network.haveAdReady("any"));
  ads.onEvent({engine::AdPhase::Loaded, "interstitial", true, "an error"});
  EXPECT_FALSE(network.haveAdReady("any")) << "an error event changes nothing";
  ads.loaded("interstitial");
  // A ready check uses the ad up: one announcement gives true once, then false. The ad was
  // announced as interstitial but is found under another name, so the check does not go by
  // placement.
  EXPECT_TRUE(network.haveAdReady("any"));
  EXPECT_FALSE(network.haveAdReady("any"));
}

}  // namespace
}  // namespace vantrel::testing
