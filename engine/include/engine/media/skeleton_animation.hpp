#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/media/skeleton.hpp"
#include "engine/media/skeleton_data.hpp"

namespace engine {

// What animation states share about one skeleton's animations.
class AnimationStateData {
 public:
  explicit AnimationStateData(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}
  const SkeletonData& skeletonData() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& skeletonDataPtr() const { return data_; }

 private:
  std::shared_ptr<const SkeletonData> data_;
};

// The animations playing on a skeleton, one per track; higher tracks are
// applied after lower ones and win where both animate the same value.
class AnimationState {
 public:
  // loop false makes every track play once, whatever the track asks: the
  // owner uses it to mark an animation that must not repeat.
  explicit AnimationState(AnimationStateData data, bool loop = true);

  // False (and the track unchanged) when the skeleton has no such animation.
  bool setAnimationByName(int track, const std::string& name, bool loop);
  void clearTrack(int track);

  // Advances every track; negative or non-finite steps are ignored.
  void update(double deltaSeconds);
  // Poses the skeleton's local values for the tracks' current times; false
  // (nothing changed) for a skeleton made from other data.
  bool apply(Skeleton& skeleton) const;

  // The animation on a track, or null.
  const SkeletonAnimation* current(int track) const;
  // Seconds played on a track since its animation was set.
  double trackTime(int track) const;
  // The time inside the animation that apply uses (wrapped when looping).
  double animationTime(int track) const;
  // A track that plays once has reached its end.
  bool isComplete(int track) const;

 private:
  struct Track {
    const SkeletonAnimation* animation = nullptr;
    bool loop = false;
    double time = 0;
  };
  const Track* track(int index) const;

  AnimationStateData data_;
  bool loop_;
  std::vector<Track> tracks_;
};

// Poses the skeleton as one animation has it at `time` (no wrapping).
void applyAnimation(const SkeletonAnimation& animation, Skeleton& skeleton, double time);

}  // namespace engine
