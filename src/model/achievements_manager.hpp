#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/shell_hooks.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "model/achievement.hpp"

namespace engine {
class Files;
class WallClock;
}  // namespace engine

namespace vantrel {

class Log;
class Scenes;

// A banner on screen, as the queue sees it.
class AchievementBanner {
 public:
  virtual ~AchievementBanner() = default;
  // Fades it out early; nothing when it is already going.
  virtual void disappear() = 0;
};

// Shows a banner for {title, description, icon_path} at once; onEnd runs once, when it has gone.
using AchievementBannerFactory =
    std::function<std::shared_ptr<AchievementBanner>(const Value& data, std::function<void()> onEnd)>;

// Watches the pace of finished rounds (kept in memory only).
class AddictAchievement {
 public:
  static constexpr std::int64_t kWindowSeconds = 300;
  static constexpr std::size_t kRounds = 6;

  explicit AddictAchievement(std::function<bool(const std::string&)> unlock) : unlock_(std::move(unlock)) {}
  // After each round whose upload succeeded, at epoch seconds now.
  void finishRound(std::int64_t nowSeconds);

  std::vector<std::int64_t> lastGamesFinished;

 private:
  std::function<bool(const std::string&)> unlock_;
};

// The achievements for the whole run: definitions from "data/achievements.json",
// progress in "player_achievements.json", and the queue of banners for steps reached.
class AchievementsManager final : public AchievementHooks {
 public:
  static constexpr const char* kDefinitionsPath = "data/achievements.json";
  static constexpr const char* kProgressPath = "player_achievements.json";
  static constexpr double kNextBannerDelayMs = 500;
  static constexpr double kPlayTimeCheckMs = 1'800'000.0 * 1000.0;

  // Builds the achievements and merges the saved progress; banners come from the
  // factory and wait while the current scene holds them (no scenes: never).
  AchievementsManager(engine::Loop& loop, const engine::Files& files, const engine::WallClock& wallClock, Log& log,
                      const Scenes* scenes, AchievementBannerFactory banners = {});
  ~AchievementsManager() override;
  AchievementsManager(const AchievementsManager&) = delete;
  AchievementsManager& operator=(const AchievementsManager&) = delete;

  std::map<std::string, Achievement> achievements;
  std::vector<std::string> order;       // the names in definition order
  std::deque<Achievement*> notifQueue;  // the first is the banner showing or waiting
  bool notifying = false;
  AddictAchievement addictAchievement;

  void loadAchievements();
  void loadData();
  void saveData() const;
  Achievement* find(const std::string& name);

  // AchievementHooks. Achievements move only by progress: unlock requests are ignored.
  bool unlock(const std::string& name) override;
  void increaseValue(const std::string& name, long long amount) override;
  void launchQueue() override;
  void hideNotifications() override;
  void finishRound() override;

  void createNotification(Achievement& achievement);
  void notifySuccess(Achievement& achievement);
  // A banner has gone: the next one follows shortly.
  void updateNotifQueue();

  // Banners wait while one of these scenes is on screen.
  static bool holdsBanners(const std::string& sceneName);

 private:
  void onUpdate(Achievement& achievement, bool notify);

  AchievementBannerFactory banners_;
  std::shared_ptr<AchievementBanner> banner_;  // the one on screen
  engine::Loop& loop_;
  const engine::Files& files_;
  const engine::WallClock& wallClock_;
  Log& log_;
  const Scenes* scenes_;
  engine::TimerId nextTimer_ = 0;
  engine::TimerId playTimeTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
