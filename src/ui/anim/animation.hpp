#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/core/events.hpp"
#include "engine/display/display_object.hpp"
#include "engine/media/skeleton.hpp"
#include "engine/media/skeleton_animation.hpp"
#include "engine/media/skeleton_drawable.hpp"
#include "ui/ui_context.hpp"

namespace vantrel {

class SceneFiller;

// What a successful launch hands back.
struct AnimationLaunch {
  std::shared_ptr<engine::SkeletonBounds> bounds;
  std::shared_ptr<engine::SkeletonDrawable> skeleton;
  std::shared_ptr<engine::AnimationState> state;
};

// One skeletal animation drawn into a group of a scene filler (or a top-level group
// of its own with severalScene), advanced by its owner every frame.
class Animation {
 public:
  static constexpr double kDefaultScale = 0.5;

  // configObject keys: endAnimPath, scale, severalScene, x, y, flipX, flipY, debug,
  // debugAabb, popup, loop.
  Animation(const UiContext& ui, SceneFiller* sceneFiller, std::string folder, std::string groupName,
            std::string animName, Value configObject = Value());
  ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Nothing when the skeleton file is missing or unreadable; nothing is drawn then.
  std::optional<AnimationLaunch> launch();
  void update(const engine::FrameEvent& event);
  // Removes the pictures (a popup's group stays, emptied) and forgets the group.
  void DeleteAnims();
  bool isLooping() const;

  // The skeleton file, relative to the resource folder.
  std::string skeletonPath() const;

  SceneFiller* sceneFiller;
  std::string folder;
  std::string groupName;
  std::string animName;
  Value configObject;

  engine::Handle<engine::Group> groupAnim;
  std::shared_ptr<engine::SkeletonDrawable> skeleton;
  std::shared_ptr<engine::AnimationStateData> stateData;
  std::shared_ptr<engine::AnimationState> state;
  std::shared_ptr<engine::SkeletonBounds> bounds;
  double lastTime = 0;   // s, frame time of the previous update
  double beginTime = 0;  // ms, engine clock at launch

 private:
  UiContext ui_;
  std::shared_ptr<engine::Group> ownGroup_;  // with severalScene
};

}  // namespace vantrel
