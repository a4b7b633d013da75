/*
 * Holds the current pose of one skeleton over shared, read-only set-up data. Each bone and slot
 * points to its entry in that data and keeps current values of its own. A change to a bone's local
 * values reaches its world frame through updateWorldTransform. Bone tips, attachment frames and
 * bounds are computed from the world frames, so that update has to come first.
 */
#include "engine/media/skeleton.hpp"

#include <cmath>

namespace engine {

void Bone::setToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

Affine Bone::localTransform() const {
  // Read from the right: a point is scaled, then rotated, then moved into the parent's frame.
  return Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(scaleX, scaleY);
}

double Bone::worldRotation() const { return std::atan2(world.b, world.a) * 180.0 / M_PI; }

Point Bone::tip() const { return world.apply({data->length, 0}); }

void Slot::setToSetupPose() {
  colour = data->colour;
  attachment = data->attachment;
}

const RegionAttachment* Slot::currentAttachment() const {
  // A slot that shows nothing has the index -1, which ends here too.
  if (attachment < 0 || attachment >= static_cast<int>(data->attachments.size())) return nullptr;
  return &data->attachments[attachment];
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones.size());
  // These pointers stay good because data_ shares ownership of the set-up data.
  for (std::size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones[i];
  slots_.resize(data_->slots.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots[i];
  setToSetupPose();
  // World frames are valid from the start; a derived class draws on its own update.
  Skeleton::updateWorldTransform();
}

Bone* Skeleton::findBone(const std::string& name) {
  const int i = data_->findBone(name);
  return i < 0 ? nullptr : &bones_[i];
}

const Bone* Skeleton::findBone(const std::string& name) const {
  const int i = data_->findBone(name);
  return i < 0 ? nullptr : &bones_[i];
}

Slot* Skeleton::findSlot(const std::string& name) {
  const int i = data_->findSlot(name);
  return i < 0 ? nullptr : &slots_[i];
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
  for (auto& bone : bones_) bone.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
  for (auto& slot : slots_) slot.setToSetupPose();
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName) {
  Slot* slot = findSlot(slotName);
  if (!slot) return false;
  const int index = slot->data->findAttachment(attachmentName);
  if (index < 0) return false;
  slot->attachment = index;
  return true;
}

void Skeleton::updateWorldTransform() {
  // Mirroring the roots mirrors everything below them.
  const Affine flip = Affine::scale(flipX ? -1 : 1, flipY ? -1 : 1);
  for (auto& bone : bones_) {
    // One pass is enough because a parent stands before its children in the list; the JSON reader
    // refuses any other order.
    const Affine& parent = bone.data->parent < 0 ? flip : bones_[bone.data->parent].world;
    bone.world = parent * bone.localTransform();
  }
}

Affine Skeleton::attachmentWorld(const Slot& slot, const RegionAttachment& attachment) const {
  return bones_[slot.data->bone].world * attachment.localTransform();
}

void SkeletonBounds::update(const Skeleton& skeleton) {
  // Starts empty, and stays so when no slot shows an attachment.
  bounds_ = Bounds::none();
  for (const auto& slot : skeleton.slots()) {
    const RegionAttachment* attachment = slot.currentAttachment();
    if (!attachment) continue;
    const Affine m = skeleton.attachmentWorld(slot, *attachment);
    // The picture is centred on its own origin: 100 by 40 gives x of -50 and 50 and y of -20 and
    // 20. All four corners are added, since a rotation can make any of them the outermost.
    const double hw = attachment->width / 2, hh = attachment->height / 2;
    for (Point corner : {Point{-hw, -hh}, Point{hw, -hh}, Point{hw, hh}, Point{-hw, hh}}) bounds_.add(m.apply(corner));
  }
}

}  // namespace engine
