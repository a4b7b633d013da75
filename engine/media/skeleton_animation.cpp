/*
 * Plays animations on numbered tracks and writes their values into a skeleton's local pose. update
 * moves the tracks' clocks on, animationTime turns a clock into a time within the animation, and
 * apply samples the timelines at that time. World frames are not refreshed here, so
 * updateWorldTransform has to follow.
 */
#include "engine/media/skeleton_animation.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void applyAnimation(const SkeletonAnimation& animation, Skeleton& skeleton, double time) {
  auto& bones = skeleton.bones();
  auto& slots = skeleton.slots();
  for (const Timeline& line : animation.timelines) {
    const auto v = line.sample(time);
    // Bone values are relative to the set-up pose, so applying twice changes nothing.
    switch (line.kind) {
      case TimelineKind::Rotate: {
        Bone& bone = bones[line.target];
        // A set-up rotation of 30 and a sampled 15 give 45. Scale multiplies instead: 2 and 0.5
        // give 1.
        bone.rotation = bone.data->rotation + v[0];
        break;
      }
      case TimelineKind::Translate: {
        Bone& bone = bones[line.target];
        bone.x = bone.data->x + v[0];
        bone.y = bone.data->y + v[1];
        break;
      }
      case TimelineKind::Scale: {
        Bone& bone = bones[line.target];
        bone.scaleX = bone.data->scaleX * v[0];
        bone.scaleY = bone.data->scaleY * v[1];
        break;
      }
      case TimelineKind::Colour:
        slots[line.target].colour = {v[0], v[1], v[2], v[3]};
        break;
      case TimelineKind::Attachment:
        slots[line.target].attachment = static_cast<int>(v[0]);
        break;
    }
  }
}

AnimationState::AnimationState(AnimationStateData data, bool loop) : data_(std::move(data)), loop_(loop) {}

bool AnimationState::setAnimationByName(int track, const std::string& name, bool loop) {
  if (track < 0) return false;
  const SkeletonAnimation* animation = data_.skeletonData().findAnimation(name);
  if (!animation) return false;
  // Tracks added below the requested one hold no animation and are skipped by update and apply.
  if (tracks_.size() <= static_cast<std::size_t>(track)) tracks_.resize(track + 1);
  // It loops only if both this call and the state as a whole allow it. The clock restarts at 0,
  // even for the animation already playing.
  tracks_[track] = Track{animation, loop && loop_, 0};
  return true;
}

void AnimationState::clearTrack(int track) {
  if (track >= 0 && static_cast<std::size_t>(track) < tracks_.size()) tracks_[track] = Track{};
}

void AnimationState::update(double deltaSeconds) {
  // A NaN added to a clock would stay there for good, and clocks do not run backwards.
  if (!std::isfinite(deltaSeconds) || deltaSeconds <= 0) return;
  for (auto& t : tracks_)
    if (t.animation) t.time += deltaSeconds;
}

const AnimationState::Track* AnimationState::track(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= tracks_.size() || !tracks_[index].animation) return nullptr;
  return &tracks_[index];
}

const SkeletonAnimation* AnimationState::current(int index) const {
  const Track* t = track(index);
  return t ? t->animation : nullptr;
}

double AnimationState::trackTime(int index) const {
  const Track* t = track(index);
  return t ? t->time : 0;
}

double AnimationState::animationTime(int index) const {
  const Track* t = track(index);
  if (!t) return 0;
  const double duration = t->animation->duration;
  // Also keeps fmod from dividing by 0, which would give NaN.
  if (duration <= 0) return 0;
  // With a duration of 2, a clock at 5 reads 1 when looping and 2 when not.
  if (t->loop) return std::fmod(t->time, duration);
  return std::min(t->time, duration);
}

bool AnimationState::isComplete(int index) const {
  const Track* t = track(index);
  return t && !t->loop && t->time >= t->animation->duration;
}

bool AnimationState::apply(Skeleton& skeleton) const {
  // Timelines index bones and slots: only the skeleton they were made for fits.
  if (&skeleton.data() != &data_.skeletonData()) return false;
  // Tracks are applied in rising order, so where two drive the same value the higher one is kept.
  for (std::size_t i = 0; i < tracks_.size(); ++i)
    if (tracks_[i].animation) applyAnimation(*tracks_[i].animation, skeleton, animationTime(static_cast<int>(i)));
  return true;
}

}  // namespace engine
