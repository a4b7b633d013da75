#pragma once

#include <functional>
#include <memory>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class Scenes;

// The banner of a step reached: slides in from the top above the scenes, stays
// two seconds, fades out and is destroyed, then runs its end callback (once).
// A tap on it opens the achievements screen; its close zone ends it early.
class AchievementNotification : public std::enable_shared_from_this<AchievementNotification> {
 public:
  static constexpr const char* kFrameGroup = "achievement_notification";
  static constexpr double kAppearMs = 250;
  static constexpr double kShowMs = 2000;
  static constexpr double kFadeMs = 600;

  // data {title, description, icon_path}; shown at once. scenes: where a tap leads
  // to the achievements screen (none: a tap only ends it through its close zone).
  static std::shared_ptr<AchievementNotification> create(const PopupContext& context, Scenes* scenes, const Value& data,
                                                         std::function<void()> endCallback);

  AchievementNotification(const PopupContext& context, Scenes* scenes, Value data, std::function<void()> endCallback);
  ~AchievementNotification();
  AchievementNotification(const AchievementNotification&) = delete;
  AchievementNotification& operator=(const AchievementNotification&) = delete;

  // Fades it out now; nothing when it is already fading or gone.
  void disappear();
  bool isDestroyed() const { return destroyed_; }
  bool isFading() const { return fading_; }

  std::shared_ptr<engine::Group> group;
  std::unique_ptr<SceneFiller> sceneFiller;

 private:
  void show();
  void destroy();

  PopupContext context_;
  Scenes* scenes_;
  Value data_;
  std::function<void()> endCallback_;
  // Per banner: a banner removed while fading must not keep the next ones from fading.
  bool fading_ = false;
  bool destroyed_ = false;
  engine::TimerId stayTimer_ = 0;
};

}  // namespace vantrel
