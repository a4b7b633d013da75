/*
 * Runs the local ad provider against a harness whose time moves only by advance, so load times are
 * exact. An ad has to go through init and load, and then the load time has to pass, before show
 * succeeds; the phases reported on the way are collected and compared in order. The second test
 * puts a screen-wide object above the ad to check that the ad keeps the top place.
 */
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/display/shapes.hpp"
#include "engine/plugins/local_ads.hpp"
#include "engine/testing/harness.hpp"

namespace {

using namespace engine;

TEST(LocalAds, AnInterstitialShowsOnceLoadedAndItsCloseButtonEndsIt) {
  engine::testing::Harness harness;
  LocalAds ads(harness.app());
  std::vector<AdPhase> events;
  ads.onEvent = [&](const AdEvent& e) { events.push_back(e.phase); };
  EXPECT_FALSE(ads.load("FullscreenPlacement")) << "not started";
  ASSERT_TRUE(ads.init({}));
  ASSERT_TRUE(ads.createPlacement("FullscreenPlacement"));

  // Nothing is loaded yet, so show returns false, and the refusal is also reported as ShowingEmpty
  // once time has moved on.
  EXPECT_FALSE(ads.show("FullscreenPlacement"));
  harness.advance(50);
  EXPECT_EQ(events, std::vector<AdPhase>{AdPhase::ShowingEmpty});
  EXPECT_FALSE(harness.find("ads_interstitial"));

  events.clear();
  ads.load("FullscreenPlacement");
  // The two steps bracket the load time: nothing may be reported 100 ms before it, and Loaded must
  // have come 100 ms after it.
  harness.advance(LocalAds::kLoadMs - 100);
  EXPECT_TRUE(events.empty());
  harness.advance(200);
  EXPECT_EQ(events, std::vector<AdPhase>{AdPhase::Loaded});

  events.clear();
  ASSERT_TRUE(ads.show("FullscreenPlacement"));
  harness.advance(50);
  // The order matters to a game that stops its sound or clock: the pause comes before the ad
  // appears, and the resume below comes after it has closed.
  EXPECT_EQ(events, (std::vector<AdPhase>{AdPhase::PausedForAd, AdPhase::Shown}));
  ASSERT_TRUE(harness.find("ads_interstitial"));
  const auto close = harness.find("ads_close");
  ASSERT_TRUE(close);
  const Bounds at = close->contentBounds();

  events.clear();
  harness.tap((at.xMin + at.xMax) / 2, (at.yMin + at.yMax) / 2);
  harness.advance(50);
  EXPECT_FALSE(ads.isShowing());
  EXPECT_FALSE(harness.find("ads_interstitial"));
  EXPECT_EQ(events, (std::vector<AdPhase>{AdPhase::Closed, AdPhase::ResumedAfterAd}));
  // Showing uses up the loaded ad, so a new load is needed before the next show.
  EXPECT_FALSE(ads.show("FullscreenPlacement")) << "the one loaded ad was shown";
}

TEST(LocalAds, WhatOpensWhileTheInterstitialShowsStaysUnderIt) {
  engine::testing::Harness harness;
  LocalAds ads(harness.app());
  ASSERT_TRUE(ads.init({}));
  ads.load("FullscreenPlacement");
  // 50 ms past the load time, so the ad is ready and the show below can't fail for lack of one.
  harness.advance(LocalAds::kLoadMs + 50);
  ASSERT_TRUE(ads.show("FullscreenPlacement"));
  harness.advance(50);

  // A card the game opens afterwards, taking every tap on the screen.
  Display& display = harness.app().display();
  auto card = display.newGroup();
  auto cover = display.newRect(card.get(), display.contentCenterX(), display.contentCenterY(), display.contentWidth(),
                               display.contentHeight());
  // The cover has to take part in hit testing itself, and its listener returns true to consume the
  // tap.
  cover->isHitTestable = true;
  int cardTaps = 0;
  cover->addTapListener([&](const TapEvent&) {
    ++cardTaps;
    return true;
  });
  // Gives the provider a frame in which to put its ad back above the new card.
  harness.advance(50);

  const auto close = harness.find("ads_close");
  ASSERT_TRUE(close);
  const Bounds at = close->contentBounds();
  harness.tap((at.xMin + at.xMax) / 2, (at.yMin + at.yMax) / 2);
  harness.advance(50);
  EXPECT_FALSE(ads.isShowing()) << "the close button was under the card";
  EXPECT_EQ(cardTaps, 0);

  // Once closed, the card is on top again.
  harness.tap(display.contentCenterX(), display.contentCenterY());
  harness.advance(50);
  EXPECT_EQ(cardTaps, 1);
}

}  // namespace
