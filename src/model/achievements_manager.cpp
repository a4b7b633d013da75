/*
 * Owns the achievements, keeps their progress on disk and shows banners one at a time. Progress
 * enters through increaseValue; the achievement calls back into onUpdate, which saves and, for a
 * higher step, queues a banner. When a banner ends, updateNotifQueue removes its entry and starts
 * a timer for the next one. Timers, posted calls and banner endings that come back to the manager
 * carry a weak pointer to alive_ and do nothing once it is gone.
 */
#include "model/achievements_manager.hpp"

#include <algorithm>

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/core/wall_clock.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "ACHIEVEMENTS";

}  // namespace

// ---- pace of rounds ------------------------------------------------------------

void AddictAchievement::finishRound(std::int64_t nowSeconds) {
  // Drops rounds that are 300 seconds old or more before adding this one. Rounds at 0, 50, 100,
  // 150, 200 and 250 make six and reach the limit; had the last come at 300, the one at 0 would be
  // gone and only five would count.
  std::erase_if(lastGamesFinished, [&](std::int64_t t) { return nowSeconds - t >= kWindowSeconds; });
  lastGamesFinished.push_back(nowSeconds);
  // The list is not emptied here, so a further round inside the window makes the request again.
  if (lastGamesFinished.size() >= kRounds && unlock_) unlock_("addict");
}

// ---- manager -------------------------------------------------------------------

AchievementsManager::AchievementsManager(engine::Loop& loop, const engine::Files& files,
                                         const engine::WallClock& wallClock, Log& log, const Scenes* scenes,
                                         AchievementBannerFactory banners)
    : addictAchievement([this](const std::string& name) { return unlock(name); }),
      banners_(std::move(banners)),
      loop_(loop),
      files_(files),
      wallClock_(wallClock),
      log_(log),
      scenes_(scenes) {
  // Definitions have to be loaded first, since loadData merges only into achievements that already
  // exist.
  loadAchievements();
  loadData();
  std::weak_ptr<bool> alive = alive_;
  playTimeTimer_ = loop_.performWithDelay(kPlayTimeCheckMs, [this, alive] {
    if (alive.expired()) return;
    playTimeTimer_ = 0;
    unlock("nolife");
  });
}

AchievementsManager::~AchievementsManager() {
  *alive_ = false;
  if (playTimeTimer_) loop_.cancel(playTimeTimer_);
  if (nextTimer_) loop_.cancel(nextTimer_);
}

void AchievementsManager::finishRound() { addictAchievement.finishRound(wallClock_.now()); }

// Clearing the map destroys the objects that notifQueue points to, so the queue must be empty when
// this runs, as it is during construction.
void AchievementsManager::loadAchievements() {
  achievements.clear();
  order.clear();
  const auto definitions = loadJSON(files_, kDefinitionsPath, engine::Folder::Resource);
  if (!definitions || !definitions->is_array()) {
    log_.write(kTag, std::string("No achievement definitions in ") + kDefinitionsPath, 3);
    return;
  }
  for (const Value& record : *definitions) {
    const Value& name = field(record, "name");
    if (!name.is_string() || name.get_ref<const std::string&>().empty()) continue;
    const std::string key = name.get<std::string>();
    // The callback is handed the achievement instead of capturing it, so moving the object into
    // the map leaves no stale reference behind.
    Achievement achievement(record, [this](Achievement& a, bool notify) { onUpdate(a, notify); });
    // For a repeated name the later definition wins, but the name keeps its first place in order
    // and is not listed twice.
    if (const auto it = achievements.find(key); it != achievements.end()) {
      it->second = std::move(achievement);
    } else {
      achievements.emplace(key, std::move(achievement));
      order.push_back(key);
    }
  }
}

void AchievementsManager::loadData() {
  const auto saved = loadJSON(files_, kProgressPath);
  if (!saved || !saved->is_object()) return;
  for (const auto& [name, entry] : saved->items()) {
    // Saved entries without a definition are skipped, and since saveData writes only what is in
    // the map, they are gone from the file after the next save.
    if (Achievement* a = find(name)) a->merge(entry);
  }
}

void AchievementsManager::saveData() const {
  Value record = Value::object();
  for (const auto& [name, achievement] : achievements) record[name] = achievement.toValue();
  // A file that cannot be written leaves the progress in memory; nothing to tell the player.
  if (!saveJSON(files_, record, kProgressPath)) log_.write(kTag, "The progress could not be saved", 2);
}

Achievement* AchievementsManager::find(const std::string& name) {
  const auto it = achievements.find(name);
  return it == achievements.end() ? nullptr : &it->second;
}

bool AchievementsManager::unlock(const std::string& name) {
  log_.write(kTag, "Unlock request ignored: " + name);
  return false;
}

void AchievementsManager::increaseValue(const std::string& name, long long amount) {
  if (Achievement* a = find(name)) a->increaseValue(amount);
}

void AchievementsManager::onUpdate(Achievement& achievement, bool notify) {
  // The save comes before the banner, so showing it does not delay the write.
  saveData();
  if (notify) createNotification(achievement);
}

// ---- banner queue --------------------------------------------------------------

bool AchievementsManager::holdsBanners(const std::string& sceneName) {
  return sceneName == "game" || sceneName == "game_loading" || sceneName == "countdownLoading";
}

void AchievementsManager::createNotification(Achievement& achievement) {
  // Pointers into a std::map stay valid when other entries are added, so an achievement can wait
  // here for any length of time.
  notifQueue.push_back(&achievement);
  // With others ahead, this one is reached later, through updateNotifQueue or launchQueue.
  if (notifQueue.size() == 1) notifySuccess(achievement);
}

void AchievementsManager::notifySuccess(Achievement& achievement) {
  if (scenes_ && holdsBanners(scenes_->currentScene())) return;  // stays first until launchQueue
  // One banner at a time: the one on screen moves the queue on when it has gone.
  if (banner_) return;
  // launchQueue can get here before the pause between banners is over; the pending timer would
  // then start the same entry a second time.
  if (nextTimer_) loop_.cancel(nextTimer_);
  nextTimer_ = 0;
  notifying = true;
  // Read when the banner is shown, not when it was queued: an achievement queued at step 1 and
  // again at step 2 may show the icon of step 2 both times.
  const Value data = {
      {"title", achievement.label}, {"description", achievement.description}, {"icon_path", achievement.getIcon()}};
  std::weak_ptr<bool> alive = alive_;
  if (banners_) {
    banner_ = banners_(data, [this, alive] {
      if (!alive.expired()) updateNotifQueue();
    });
  }
  if (!banner_) {
    // Nowhere to show it: the queue must not stall behind it.
    log_.write(kTag, "No banner for " + achievement.label, 2);
    // Posted, not called directly, so that the queue moves on only after the current call has
    // returned.
    loop_.post([this, alive] {
      if (!alive.expired()) updateNotifQueue();
    });
  }
}

void AchievementsManager::updateNotifQueue() {
  notifying = false;
  // The banner may still be on the stack that called us: let it go on a later turn.
  if (banner_) loop_.post([gone = std::move(banner_)] {});
  banner_.reset();
  // The front entry is the banner that has just ended; it stayed in the queue while on screen so
  // that createNotification would not start another.
  if (!notifQueue.empty()) notifQueue.pop_front();
  if (notifQueue.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  if (nextTimer_) loop_.cancel(nextTimer_);
  nextTimer_ = loop_.performWithDelay(kNextBannerDelayMs, [this, alive] {
    if (alive.expired()) return;
    nextTimer_ = 0;
    if (!notifQueue.empty()) notifySuccess(*notifQueue.front());
  });
}

void AchievementsManager::launchQueue() {
  // notifying also covers the short time when no banner could be made and the posted call has yet
  // to move the queue on.
  if (notifying || banner_ || notifQueue.empty()) return;
  notifySuccess(*notifQueue.front());
}

void AchievementsManager::hideNotifications() {
  notifying = false;
  // banner_ stays set until its end callback runs, so launchQueue cannot put a second banner
  // beside one that is still fading.
  if (banner_) banner_->disappear();
}

}  // namespace vantrel
