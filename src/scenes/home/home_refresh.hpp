#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"

namespace engine {
class Loop;
class Native;
class WallClock;
}  // namespace engine

namespace vantrel {

class FirstPlay;
class LoadingPopup;
class Log;
class Player;
class PopupManager;
class ServerAPI;

// What the refresh chain asks of services outside the game model. Each may be
// left empty: that step is then skipped (or, for the social ones, fails quietly).
struct HomeOutside {
  // Starts the A/B-testing client for {userID, country}; ready is only logged.
  std::function<void(const Value& who, std::function<void()> ready)> startAbTester;
  std::function<void()> registerPush;
  // Ads may show from now on (the quiz's after a round).
  std::function<void()> allowAds;
  // A stage that succeeds once the player is linked to the social network.
  std::function<Executor()> facebookConnect;
  // The friends who use the app: callback(isError, list of {id, name, picture}).
  std::function<void(std::function<void(bool, const Value&)>)> playingFriends;
  std::function<void()> hideSplash;
};

// The home screen's refresh: categories and player state from the backend when
// forced (or when the last state is old), the start-of-run duties, the first-run
// message and the life-gift check. It never fails: errors end in one message.
// One chain runs at a time; a refresh asked for while one runs joins it and hears
// its end, so nothing the chain does (nor the re-sending after it) runs twice.
class HomeRefresh {
 public:
  struct Context {
    engine::Loop& loop;  // the end is told on a later turn, never inside run()
    Log& log;
    Player& player;
    ServerAPI* backend;
    PopupManager* popups;
    LoadingPopup* loading;  // the home screen's overlay; none: no overlay
    const Value& config;
    const engine::WallClock& clock;
    engine::Native* native;  // the app icon's badge
    FirstPlay& firstPlay;
    HomeOutside outside;
    std::function<void()> closeBanner;  // once the gift check knows the friends
  };

  explicit HomeRefresh(Context context);
  ~HomeRefresh();
  HomeRefresh(const HomeRefresh&) = delete;
  HomeRefresh& operator=(const HomeRefresh&) = delete;

  // quiet: no loading overlay. onEnd runs once the chain is over, whatever happened,
  // on a later turn of the loop.
  void run(bool forced, bool quiet, std::function<void()> onEnd);

  bool running() const { return running_; }
  bool giftCheckDone() const { return giftCheckDone_; }
  bool firstRunMessageShown() const { return firstRunMessageShown_; }

  // The checkLives query for the player, with "now" in seconds.
  static Value giftQuery(const std::string& playerId, std::int64_t now, const engine::WallClock& clock);

 private:
  void afterState(bool startOfRun, bool forced);
  void giftCheck(bool forced, std::function<void()> next);
  void onGifts(const Value& gifts, std::function<void()> next);
  void splitGifts(const Value& gifts, const Value& friends, std::function<void()> next);
  void fail(const Value& error);
  void hideLoading();
  void end();

  Context context_;
  bool running_ = false;
  std::vector<std::function<void()>> waiting_;
  engine::TimerId endTimer_ = 0;
  bool giftCheckDone_ = false;
  bool firstRunMessageShown_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
