/*
 * Shows one achievement banner over everything else and takes it away again. The path is create(),
 * show(), a slide in, a timed stay, disappear() and finally destroy(), which runs the end
 * callback. Left alone, it takes 250 + 2000 + 600 = 2850 ms. Timers and transitions hold only weak
 * pointers, so the caller must keep the returned pointer for the banner to live that long.
 */
#include "popups/achievement_notification.hpp"

#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/anim/easing.hpp"
#include "engine/app.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

std::shared_ptr<AchievementNotification> AchievementNotification::create(const PopupContext& context, Scenes* scenes,
                                                                         const Value& data,
                                                                         std::function<void()> endCallback) {
  // Without a layout the caller gets null and the end callback is not run.
  if (!context.ui.screens.getFrameGroup(kFrameGroup)) {
    context.ui.log.write("ACHIEVEMENTS", std::string("No layout for the banner ") + kFrameGroup, 3);
    return nullptr;
  }
  auto banner = std::make_shared<AchievementNotification>(context, scenes, data, std::move(endCallback));
  // This cannot move into the constructor: show() takes weak_from_this(), which needs the shared
  // pointer made above.
  banner->show();
  return banner;
}

AchievementNotification::AchievementNotification(const PopupContext& context, Scenes* scenes, Value data,
                                                 std::function<void()> endCallback)
    : context_(context), scenes_(scenes), data_(std::move(data)), endCallback_(std::move(endCallback)) {}

// Covers a banner dropped before its fade ended. It clears the timer and the display objects but
// does not run the end callback.
AchievementNotification::~AchievementNotification() {
  if (stayTimer_) context_.ui.app.loop().cancel(stayTimer_);
  if (sceneFiller) sceneFiller->destroy();
  if (group && !group->isRemoved()) group->removeSelf();
}

void AchievementNotification::show() {
  const UiContext& ui = context_.ui;
  // A group of its own, above the scenes and whatever popup is open.
  group = ui.app.display().newGroup();
  group->toFront();
  sceneFiller = std::make_unique<SceneFiller>(ui, ui.screens.getFrameGroup(kFrameGroup), group.get());
  std::weak_ptr<AchievementNotification> weak = weak_from_this();
  // Captures the scenes pointer and not the banner, so the tap changes the scene and leaves the
  // banner to run its course. The scenes must outlive the banner.
  sceneFiller->registerEvent("notif_touchzone", "onClick", [scenes = scenes_](const UiEvent&) {
    if (scenes && scenes->currentScene() != "achievement") scenes->switchScene("achievement");
  });
  sceneFiller->registerEvent("close_touchzone", "onClick", [weak](const UiEvent&) {
    if (auto self = weak.lock()) self->disappear();
  });
  sceneFiller->createElements(data_.is_object() ? data_ : Value::object());
  if (engine::DisplayObject* fake = sceneFiller->getElement("rect_fake")) {
    // Nothing under the banner hears its taps and touches.
    fake->addTouchListener([](const engine::TouchEvent&) { return true; });
    fake->addTapListener([](const engine::TapEvent&) { return true; });
  }
  context_.playSound("win");

  GroupEntry* entry = sceneFiller->getGroupEntry("notif_group");
  std::shared_ptr<engine::Group> moving = entry ? entry->group.lock() : nullptr;
  const Value* frame = ui.screens.findFrame("notif_group", kFrameGroup);
  // One branch is a temporary, so this binds to a copy that lives until the end of the method.
  // Without a frame it is null and fails the number test below.
  const Value& finalY = frame ? field(*frame, "final_y") : Value();
  auto stay = [weak] {
    auto self = weak.lock();
    if (!self || self->destroyed_) return;
    // The id is kept so that disappear() and the destructor can cancel the wait.
    self->stayTimer_ = self->context_.ui.app.loop().performWithDelay(kShowMs, [weak] {
      if (auto banner = weak.lock()) {
        // The timer has fired, so its id is cleared before disappear() could try to cancel it.
        banner->stayTimer_ = 0;
        banner->disappear();
      }
    });
  };
  // With nothing to slide or no target, the banner stays where the layout put it and its time
  // starts now.
  if (!moving || !finalY.is_number()) {
    stay();
    return;
  }
  engine::TransitionParams in;
  in.time = kAppearMs;
  in.easing = engine::easing::outBack;
  in.properties["y"] = finalY.get<double>();
  // The stay is counted from the end of the slide, not from its start.
  in.onComplete = stay;
  ui.app.transitions().to(moving, std::move(in));
}

void AchievementNotification::disappear() {
  // Both the timer and the close zone lead here, so a second call must not start a second fade.
  // Before show() there is no group to fade.
  if (destroyed_ || fading_ || !group) return;
  fading_ = true;
  if (stayTimer_) context_.ui.app.loop().cancel(stayTimer_);
  stayTimer_ = 0;
  std::weak_ptr<AchievementNotification> weak = weak_from_this();
  engine::TransitionParams out;
  out.time = kFadeMs;
  out.easing = engine::easing::inExpo;
  out.properties["alpha"] = 0;
  out.onComplete = [weak] {
    if (auto self = weak.lock()) self->destroy();
  };
  // The fade works on the outer group while the slide moves "notif_group" inside it, so closing
  // during the slide fades a banner that is still moving.
  context_.ui.app.transitions().to(group, std::move(out));
}

void AchievementNotification::destroy() {
  if (destroyed_) return;
  // Set before anything is torn down, so a call that comes back here returns at once.
  destroyed_ = true;
  // The callback may drop the last reference to this banner.
  auto self = shared_from_this();
  context_.ui.app.transitions().cancel(group.get());
  if (sceneFiller) sceneFiller->destroy();
  sceneFiller.reset();
  if (group && !group->isRemoved()) group->removeSelf();
  // Runs last, when the banner's objects are gone, so the callback may create the next banner.
  if (auto callback = std::move(endCallback_)) callback();
}

}  // namespace vantrel
