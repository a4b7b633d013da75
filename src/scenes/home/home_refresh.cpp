/*
 * Runs the home screen's refresh as one chain of asynchronous steps. A forced run fetches the
 * playlists and then the player's state, an unforced one skips both; afterState then starts the
 * outside services and leads to either the first-run message or the gift check. Errors from the
 * fetches, the gift request and the friends query go through fail, which shows them before ending
 * the chain. At most one chain runs at a time: callers arriving meanwhile are queued, and end
 * releases them all on a later turn of the loop.
 */
#include "scenes/home/home_refresh.hpp"

#include <algorithm>
#include <cstdio>

#include "core/log.hpp"
#include "core/numbers.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/native/native.hpp"
#include "model/player.hpp"
#include "online/server_api.hpp"
#include "scenes/home/first_play.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "HOME";
constexpr std::int64_t kGiftWindow = 86400;

// A missing or non-numeric setting gives the fallback; fractions of a second are cut off.
std::int64_t configSeconds(const Value& config, const char* key, std::int64_t fallback) {
  const Value& v = field(config, key);
  return v.is_number() ? static_cast<std::int64_t>(v.get<double>()) : fallback;
}

Value pointerTo(const std::string& id) { return {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", id}}; }

// Runs one promise step: ok() on success, bad(error) on failure.
void step(engine::Loop& loop, std::function<void(Deferred)> start, std::function<void()> ok,
          std::function<void(const Value&)> bad) {
  // On failure, bad gets the first rejected value, or a null Value when the rejection carries
  // none.
  Promise(loop, [start = std::move(start)](Deferred d, const Values&) { start(std::move(d)); })
      .and_then([ok = std::move(ok)](Deferred, const Values&) { ok(); },
                [bad = std::move(bad)](Deferred, const Values& v) { bad(v.empty() ? Value() : v[0]); });
}

std::string text(const Value& record, const char* key) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

HomeRefresh::HomeRefresh(Context context) : context_(std::move(context)) {}

// Pending callbacks hold weak copies of alive_ and test them for expiry before touching this
// object. The end timer captures this without such a test, so it has to be cancelled here.
HomeRefresh::~HomeRefresh() {
  *alive_ = false;
  context_.loop.cancel(endTimer_);
}

// Asks for two kinds of gift: those pending for the player, whatever their age, and those the
// player sent that changed within the last 86400 seconds. Asked at 10:05:09 UTC, the lower bound
// is the previous day's text ending in T10:05:09Z.
Value HomeRefresh::giftQuery(const std::string& playerId, std::int64_t now, const engine::WallClock& clock) {
  const engine::DateFields f = clock.utc(now - kGiftWindow);
  char since[32];
  std::snprintf(since, sizeof since, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month, f.day, f.hour, f.min, f.sec);
  const Value me = pointerTo(playerId);
  return {{"where",
           {{"$or", Value::array({{{"status", "pending"}, {"userTo", me}},
                                  {{"userFrom", me}, {"updatedAt", {{"$gt", since}}}}})}}},
          {"include", "userFrom,userTo"}};
}

// The callback is queued before the running test, so a caller that comes during a chain is
// answered when that chain ends. Its own forced and quiet flags have no effect then.
void HomeRefresh::run(bool forced, bool quiet, std::function<void()> onEnd) {
  if (onEnd) waiting_.push_back(std::move(onEnd));
  if (running_) {
    context_.log.write("REFRESH", "A refresh is under way: this one waits for its end", 1);
    return;
  }
  // Only the timer set in end() clears this flag. Any new path through the chain has to reach
  // end(), or later calls would just queue up.
  running_ = true;
  Player& player = context_.player;
  const std::int64_t age = context_.clock.now() - player.lastRefresh;
  context_.log.write("REFRESH",
                     std::string("forced ") + (forced ? "true" : "false") + ", applicationStarted " +
                         (player.applicationStarted ? "true" : "false") + ", " + std::to_string(age) +
                         " s since the last state",
                     1);
  // With dev set, the start of the run forces nothing and applicationStarted stays true.
  const bool startOfRun = player.applicationStarted && !truthy(field(context_.config, "dev"));
  if (startOfRun) {
    forced = true;
    // Cleared before the fetches, so a later run isn't taken for the start again, even if this one
    // fails.
    player.applicationStarted = false;
  }
  // The limit itself doesn't force: with the default, an age of 3600 s leaves the flag alone and
  // 3601 s sets it.
  if (age > configSeconds(context_.config, "timeBetweenUpdates", 3600)) forced = true;
  if (forced && !quiet && context_.loading) context_.loading->show();
  if (!forced) {
    afterState(startOfRun, forced);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto failed = [this, alive](const Value& error) {
    if (!alive.expired()) fail(error);
  };
  // The player's state is requested only after the playlists have arrived. A failure in either
  // step goes to fail() and afterState is not reached.
  step(
      context_.loop, [this](Deferred d) { context_.player.playlists().refresh(std::move(d), context_.player.country); },
      [this, alive, failed, startOfRun] {
        if (alive.expired()) return;
        step(
            context_.loop, [this](Deferred d) { context_.player.refresh().refreshServer(std::move(d)); },
            [this, alive, startOfRun] {
              if (!alive.expired()) afterState(startOfRun, true);
            },
            failed);
      },
      failed);
}

// Reached directly by an unforced run, or after both fetches have succeeded. The A/B tests start
// only at the start of a run, while ads, push registration and the badge reset are repeated on
// each pass.
void HomeRefresh::afterState(bool startOfRun, bool forced) {
  Player& player = context_.player;
  // The profile's id stands in when the player has none; with neither, the id is an empty string.
  const std::string id =
      player.objectId.value_or(player.profile && player.profile->objectId ? *player.profile->objectId : std::string());
  if (startOfRun && context_.outside.startAbTester) {
    context_.outside.startAbTester({{"userID", id}, {"country", player.country}},
                                   [this] { context_.log.write("HOME", "The A/B tests are ready", 1); });
  }
  if (context_.outside.allowAds) context_.outside.allowAds();
  if (!truthy(field(context_.config, "simulator"))) {
    if (context_.outside.registerPush) context_.outside.registerPush();
    if (context_.native) context_.native->setBadge(0);
  }
  const long long level = player.profile ? player.profile->level : 0;
  // A missing profile counts as level 0 and so passes the level test. The flag keeps the message
  // to one showing per object. This path skips the gift check, and the chain stays open until the
  // message closes.
  if (context_.firstPlay.isFirstPlay() && level <= 1 && !firstRunMessageShown_) {
    firstRunMessageShown_ = true;
    hideLoading();
    Value data = {{"btn_txt", "popup_ok"}, {"color", "green"}};
    if (player.firstTimePromo) {
      data["popup_txt"] = *player.firstTimePromo;
      data["popup_logo"] = "assets/popups/reward_100/illu_promo.png";
    } else {
      data["popup_logo"] = "assets/popups/reward_100/illu_reward_100.png";
      data["popup_txt"] = "reward_100_description";
    }
    std::weak_ptr<bool> alive = alive_;
    // When there is no manager, or show returns false, the chain ends here rather than waiting for
    // a close callback.
    if (!context_.popups || !context_.popups->show("message", data, [this, alive](const Values&) {
          if (!alive.expired()) end();
        }))
      end();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  giftCheck(forced, [this, alive] {
    if (alive.expired()) return;
    hideLoading();
    end();
  });
}

void HomeRefresh::giftCheck(bool forced, std::function<void()> next) {
  Player& player = context_.player;
  // An unforced run never asks for gifts, nor does the first run of the game. In those cases next
  // runs at once, within this call.
  const bool wanted = player.isFacebookConnected() && !truthy(field(context_.config, "simulator")) && !giftCheckDone_ &&
                      forced && !context_.firstPlay.isFirstPlay();
  if (!wanted || !context_.outside.facebookConnect) {
    next();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  Promise(context_.loop, context_.outside.facebookConnect())
      .and_then(
          [this, alive, next](Deferred, const Values&) {
            if (alive.expired()) return;
            // Set once the link is confirmed, before the request goes out, so later chains don't
            // repeat the check even if the request returns an error. A rejected connection leaves
            // it unset.
            giftCheckDone_ = true;
            const std::string id = context_.player.objectId.value_or("");
            if (!context_.backend) {
              next();
              return;
            }
            context_.backend->request("checkLives", giftQuery(id, context_.clock.now(), context_.clock),
                                      [this, alive, next](bool isError, const Value& answer) {
                                        if (alive.expired()) return;
                                        // After an error next is not called: fail() ends the chain
                                        // itself.
                                        if (isError)
                                          fail(answer);
                                        else
                                          onGifts(answer, next);
                                      });
          },
          [next](Deferred, const Values&) {
            // Not linked after all: no message here, and a later forced chain tries again.
            next();
          });
}

// Without a social client the gifts are handled with an empty friends list, so only received gifts
// can open the popup.
void HomeRefresh::onGifts(const Value& gifts, std::function<void()> next) {
  if (!context_.outside.playingFriends) {
    splitGifts(gifts, Value::array(), std::move(next));
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  context_.outside.playingFriends([this, alive, gifts, next](bool isError, const Value& friends) {
    if (alive.expired()) return;
    if (isError) {
      fail(friends);
      return;
    }
    // The count only: the friends' names and pictures stay out of the log.
    context_.log.write("HOME", std::to_string(friends.is_array() ? friends.size() : 0) + " friends play the game", 1);
    splitGifts(gifts, friends, next);
  });
}

// Sorts gifts by sender and finds the friends who appear in none of them. Say the player is A,
// with one gift from B to A and one from A to C: the first is received, the second sent. Of the
// friends B, C and D, only D ends up in alone.
void HomeRefresh::splitGifts(const Value& gifts, const Value& friends, std::function<void()> next) {
  if (context_.closeBanner) context_.closeBanner();
  const std::string me = context_.player.objectId.value_or("");
  Value received = Value::array(), sent = Value::array(), alone = Value::array();
  std::vector<std::string> linked;
  // An answer that is not an array is treated as an empty list.
  for (const Value& gift : gifts.is_array() ? gifts : Value::array()) {
    context_.log.write("GIFTS", "gift " + text(gift, "objectId"), 1);
    (text(field(gift, "userFrom"), "objectId") != me ? received : sent).push_back(gift);
    // Both sides are noted, so a friend is left out of alone whether they sent the gift or got it.
    for (const char* side : {"userFrom", "userTo"}) linked.push_back(text(field(gift, side), "facebookId"));
  }
  for (const Value& f : friends.is_array() ? friends : Value::array()) {
    const std::string id = text(f, "id");
    if (std::find(linked.begin(), linked.end(), id) == linked.end()) alone.push_back(f);
  }
  // Sent gifts alone don't open the popup; they only go along as data when there is something
  // received or a friend without a gift.
  if (received.empty() && alone.empty()) {
    next();
    return;
  }
  hideLoading();
  const Value data = {{"gifts", received}, {"facebookUsers", alone}, {"playerGifts", sent}};
  // The chain goes on when the popup closes, or immediately if it could not be shown.
  if (!context_.popups || !context_.popups->show("accept_lives", data, [next](const Values&) { next(); })) next();
}

// Hides the splash and the loading popup, then keeps the chain open until the error popup is
// closed. The queued callbacks take no argument, so they can't tell a failed refresh from a good
// one.
void HomeRefresh::fail(const Value& error) {
  if (context_.outside.hideSplash) context_.outside.hideSplash();
  hideLoading();
  context_.log.write(kTag, "Error: " + error.dump(), 3);
  std::weak_ptr<bool> alive = alive_;
  if (!context_.popups) {
    end();
    return;
  }
  context_.popups->showError(error, "generic", "", [this, alive] {
    if (!alive.expired()) end();
  });
}

void HomeRefresh::hideLoading() {
  if (context_.loading) context_.loading->hide();
}

void HomeRefresh::end() {
  // A chain with nothing to ask ends within run(): its callers hear it on the next turn.
  endTimer_ = context_.loop.performWithDelay(0, [this] {
    // The timer has fired, so its id is dropped and the destructor has no stale one to cancel.
    endTimer_ = 0;
    running_ = false;
    // The flag is cleared and the queue moved out before any callback runs. A callback may
    // therefore call run() again: it starts a new chain, and its own callback joins the emptied
    // queue instead of the list being walked here.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& onEnd : waiting) onEnd();
  });
}

}  // namespace vantrel
