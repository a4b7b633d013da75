/*
 * Plays one skeletal animation: the skeleton file is read, a group is chosen to hold the pictures,
 * and a drawable, a state and bounds are built from the same data. launch() has to succeed before
 * update() does anything; after that each update advances the state by the time since the previous
 * one. DeleteAnims() takes the pictures down and clears the pointers, which makes update() do
 * nothing again. Options are read from configObject when they are needed, so it has to be filled
 * in before launch().
 */
#include "ui/anim/animation.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/io/files.hpp"
#include "engine/media/skeleton_data.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel {

Animation::Animation(const UiContext& ui, SceneFiller* filler, std::string folderName, std::string group,
                     std::string animation, Value config)
    : sceneFiller(filler),
      folder(std::move(folderName)),
      groupName(std::move(group)),
      animName(std::move(animation)),
      configObject(std::move(config)),
      ui_(ui) {}

Animation::~Animation() = default;

bool Animation::isLooping() const {
  // Just an explicit false turns looping off; a missing key, or a number such as 0, still loops.
  const Value& loop = field(configObject, "loop");
  return !(loop.is_boolean() && !loop.get<bool>());
}

std::string Animation::skeletonPath() const {
  // No separator is added, so endAnimPath has to end in its own slash: "a/b/" with folder "cat"
  // gives "a/b/cat.json". Without the key the result is "assets/anims/cat/cat.json".
  const Value& endAnimPath = field(configObject, "endAnimPath");
  if (endAnimPath.is_string()) return endAnimPath.get<std::string>() + folder + ".json";
  return "assets/anims/" + folder + "/" + folder + ".json";
}

std::optional<AnimationLaunch> Animation::launch() {
  const std::string path = skeletonPath();
  engine::SkeletonJson reader(ui_.app.files());
  const Value& scale = field(configObject, "scale");
  reader.scale = scale.is_number() ? scale.get<double>() : kDefaultScale;
  const engine::SkeletonLoad data = reader.readSkeletonData(path);
  if (!data) {
    ui_.log.write("ANIMATION", "No skeleton " + path + (data.error ? ": " + data.error->message : ""), 2);
    return std::nullopt;
  }

  // Looked up after the skeleton has loaded, so that a bad file leaves no new group behind.
  engine::Group* named = sceneFiller ? sceneFiller->getGroup(groupName) : nullptr;
  std::shared_ptr<engine::Group> drawing;
  if (truthy(field(configObject, "severalScene"))) {
    // A top-level group of its own, so the animation can outlive the screen.
    ownGroup_ = ui_.app.display().newGroup();
    // The new group is not a child of the named one, so it takes over that group's x and y to
    // appear in the same place.
    if (named) {
      ownGroup_->x = named->x;
      ownGroup_->y = named->y;
    }
    drawing = ownGroup_;
  } else if (named) {
    drawing = std::static_pointer_cast<engine::Group>(named->shared_from_this());
  }
  if (!drawing) {
    ui_.log.write("ANIMATION", "No group " + groupName + " for the animation " + folder, 3);
    return std::nullopt;
  }

  // Pictures come from the skeleton's folder through the display's resolution-aware images.
  skeleton = std::make_shared<engine::SkeletonDrawable>(data.data, drawing, &ui_.app.display());
  // x and y move the whole group, and with it anything else drawn there.
  if (configObject.is_object()) {
    if (const Value& x = field(configObject, "x"); x.is_number()) drawing->x = x.get<double>();
    if (const Value& y = field(configObject, "y"); y.is_number()) drawing->y = y.get<double>();
    skeleton->flipX = truthy(field(configObject, "flipX"));
    skeleton->flipY = truthy(field(configObject, "flipY"));
    skeleton->debug = truthy(field(configObject, "debug"));
    skeleton->debugAabb = truthy(field(configObject, "debugAabb"));
    skeleton->setToSetupPose();
  }
  groupAnim = drawing;
  bounds = std::make_shared<engine::SkeletonBounds>();
  stateData = std::make_shared<engine::AnimationStateData>(data.data);
  state = std::make_shared<engine::AnimationState>(*stateData, isLooping());
  // An unknown name is logged, yet the launch still counts as a success.
  if (!state->setAnimationByName(0, animName, true)) {
    ui_.log.write("ANIMATION", "No animation " + animName + " in " + path, 3);
  }
  // The loop's clock is in milliseconds and lastTime in seconds: 12500 becomes 12.5, and a first
  // frame at 12516 steps by 0.016.
  beginTime = ui_.app.loop().now();
  // The first step counts from the launch, not from the start of the app.
  lastTime = beginTime / 1000;
  return AnimationLaunch{bounds, skeleton, state};
}

void Animation::update(const engine::FrameEvent& event) {
  if (!skeleton || !state) return;
  const double time = event.time / 1000;
  const double step = time - lastTime;
  lastTime = time;
  // Runs before the state moves on, so the bounds describe the pose of the previous update.
  bounds->update(*skeleton);
  state->update(step);
  // Poses the bones first; the world transforms are then computed from that new pose.
  state->apply(*skeleton);
  skeleton->updateWorldTransform();
}

void Animation::DeleteAnims() {
  if (engine::Group* group = groupAnim.get()) {
    if (truthy(field(configObject, "popup"))) {
      // The popup's own group stays in its layout.
      while (group->numChildren() > 0) group->childAt(0)->removeSelf();
    } else {
      group->removeSelf();
    }
  }
  groupAnim = {};
  ownGroup_.reset();
  skeleton.reset();
  state.reset();
  stateData.reset();
  bounds.reset();
}

}  // namespace vantrel
