#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/geometry.hpp"
#include "engine/media/skeleton_data.hpp"

namespace engine {

// A bone's current local values and, after updateWorldTransform, its frame in
// skeleton coordinates (the drawing group's coordinates).
struct Bone {
  const BoneData* data = nullptr;
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  Affine world;

  void setToSetupPose();
  Affine localTransform() const;
  double worldX() const { return world.tx; }
  double worldY() const { return world.ty; }
  // Degrees, clockwise, of the bone's x axis.
  double worldRotation() const;
  Point localToWorld(Point local) const { return world.apply(local); }
  // The end of the bone (its length along its own x axis).
  Point tip() const;
};

struct Slot {
  const SlotData* data = nullptr;
  Color colour;
  int attachment = -1;  // index into data->attachments; -1 for none

  void setToSetupPose();
  const RegionAttachment* currentAttachment() const;
};

// The pose of one skeleton: what animations change and what is drawn.
class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);
  virtual ~Skeleton() = default;
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& dataPtr() const { return data_; }

  // Mirror the whole skeleton about its origin; applies at the next world update.
  bool flipX = false;
  bool flipY = false;

  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  Bone* findBone(const std::string& name);
  const Bone* findBone(const std::string& name) const;
  Slot* findSlot(const std::string& name);

  void setToSetupPose();
  void setBonesToSetupPose();
  void setSlotsToSetupPose();
  // Sets a slot's attachment by names; false when either is unknown.
  bool setAttachment(const std::string& slotName, const std::string& attachmentName);

  // Recomputes every bone's world frame from the local values.
  virtual void updateWorldTransform();

  // An attachment's frame in skeleton coordinates (from the last world update).
  Affine attachmentWorld(const Slot& slot, const RegionAttachment& attachment) const;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
};

// The axis-aligned box around the skeleton's shown attachments, in skeleton
// coordinates, as of the skeleton's last world update.
class SkeletonBounds {
 public:
  void update(const Skeleton& skeleton);
  // True when no attachment is shown.
  bool empty() const { return bounds_.empty(); }
  const Bounds& bounds() const { return bounds_; }
  double minX() const { return bounds_.xMin; }
  double minY() const { return bounds_.yMin; }
  double maxX() const { return bounds_.xMax; }
  double maxY() const { return bounds_.yMax; }
  double width() const { return empty() ? 0 : bounds_.width(); }
  double height() const { return empty() ? 0 : bounds_.height(); }

 private:
  Bounds bounds_ = Bounds::none();
};

}  // namespace engine
