/*
 * Shows a posed skeleton as display objects in a group, with up to one picture per attachment of
 * each slot. Each updateWorldTransform() lets the base class pose the bones, builds the pictures
 * if that is still to be done, moves them to match and draws the debug shapes afresh. The group
 * and the pictures are reached through handles that are checked before use, so either may vanish
 * between updates.
 */
#include "engine/media/skeleton_drawable.hpp"

#include <cmath>

#include "engine/display/shapes.hpp"

namespace engine {

SkeletonDrawable::SkeletonDrawable(std::shared_ptr<const SkeletonData> data, const std::shared_ptr<Group>& group,
                                   Display* display)
    : Skeleton(std::move(data)), group_(group) {
  // Without a display factory_ stays empty, and no picture appears until setPictureFactory()
  // supplies one. The display is captured as a raw pointer, so it must outlive the factory.
  if (display) {
    Handle<Group> target = group;
    factory_ = [display, target](const std::string& imagePath, double w, double h) -> std::shared_ptr<DisplayObject> {
      Group* parent = target.get();
      if (!parent) return nullptr;
      return display->newImageRect(parent, imagePath, Folder::Resource, w, h);
    };
  }
}

void SkeletonDrawable::setPictureFactory(PictureFactory factory) {
  factory_ = std::move(factory);
  removePictures();
}

void SkeletonDrawable::removePictures() {
  // Held while leaving, so that the parent's release does not free it mid-call.
  for (auto& picture : pictures_)
    if (auto object = picture.object.lock()) object->removeSelf();
  pictures_.clear();
  built_ = false;
}

void SkeletonDrawable::buildPictures() {
  if (built_) return;
  Group* group = group_.get();
  if (!group) return;
  // Set after the group check but before the factory check: a missing group is tried again on the
  // next update, while a missing factory waits for setPictureFactory() to clear the flag.
  built_ = true;
  if (!factory_) return;
  const auto& slotData = data().slots;
  for (std::size_t s = 0; s < slotData.size(); ++s) {
    for (std::size_t a = 0; a < slotData[s].attachments.size(); ++a) {
      const RegionAttachment& attachment = slotData[s].attachments[a];
      auto object = factory_(data().imagePath(attachment), attachment.width, attachment.height);
      // A missing picture leaves a gap rather than failing the whole skeleton.
      if (!object) continue;
      // Whatever parent the factory chose, the slot order decides the stacking.
      group->insert(object);
      // Centre anchors let placePicture() write the world position straight into x and y, with
      // rotation and scale acting about the middle.
      object->anchorX = object->anchorY = 0.5;
      pictures_.push_back({static_cast<int>(s), static_cast<int>(a), object});
    }
  }
}

void SkeletonDrawable::placePicture(const Picture& picture) {
  DisplayObject* object = picture.object.get();
  if (!object) return;
  const Slot& slot = slots()[picture.slot];
  // Every attachment of a slot may have its own picture; only the one whose index the slot
  // currently selects is shown.
  object->isVisible = slot.attachment == picture.attachment;
  if (!object->isVisible) return;
  const RegionAttachment& attachment = slot.data->attachments[picture.attachment];
  const Affine m = attachmentWorld(slot, attachment);
  // Display objects take position, rotation and scale; a shear (a rotated child
  // of a non-uniformly scaled bone) cannot be shown and is dropped.
  double sx = std::hypot(m.a, m.b);
  double sy;
  double rotation = 0;
  if (sx > 1e-12) {
    rotation = std::atan2(m.b, m.a) * 180.0 / M_PI;
    // The determinant keeps the sign of a mirrored axis, which a plain length would lose: a = 2, b
    // = 0, c = 0, d = -3 gives -6 / 2 = -3.
    sy = m.determinant() / sx;
  } else {
    sx = 0;
    sy = std::hypot(m.c, m.d);
  }
  // The attachment's size rules, whatever size the factory made the picture.
  const double w = object->width(), h = object->height();
  object->x = m.tx;
  object->y = m.ty;
  object->rotation = rotation;
  // A 100 wide attachment whose picture is 50 wide, under a scale of 1.5, gets 1.5 * 100 / 50 = 3.
  object->xScale = sx * (w > 0 ? attachment.width / w : 1);
  object->yScale = sy * (h > 0 ? attachment.height / h : 1);
  object->setFillColor(slot.colour.r, slot.colour.g, slot.colour.b);
  object->alpha = slot.colour.a;
}

void SkeletonDrawable::removeDebug() {
  for (auto& object : debugObjects_)
    if (auto o = object.lock()) o->removeSelf();
  debugObjects_.clear();
}

void SkeletonDrawable::drawDebug() {
  // Runs before the flag check, so switching both flags off clears the old shapes on the next
  // update.
  removeDebug();
  Group* group = group_.get();
  if (!group || (!debug && !debugAabb)) return;
  if (debugAabb) {
    SkeletonBounds bounds;
    bounds.update(*this);
    if (!bounds.empty()) {
      auto box = Rect::create(bounds.width(), bounds.height());
      box->x = (bounds.minX() + bounds.maxX()) / 2;
      box->y = (bounds.minY() + bounds.maxY()) / 2;
      box->setFillColor(0, 0, 0, 0);
      box->setStrokeColor(0, 1, 0);
      box->strokeWidth = 1;
      group->insert(box);
      debugObjects_.emplace_back(box);
    }
  }
  if (debug) {
    for (const Bone& bone : bones()) {
      auto line = Line::create({{bone.worldX(), bone.worldY()}, bone.tip()});
      line->setStrokeColor(1, 0, 0);
      line->strokeWidth = 2;
      group->insert(line);
      debugObjects_.emplace_back(line);
    }
  }
}

void SkeletonDrawable::updateWorldTransform() {
  Skeleton::updateWorldTransform();
  buildPictures();
  for (const auto& picture : pictures_) placePicture(picture);
  drawDebug();
}

std::shared_ptr<DisplayObject> SkeletonDrawable::picture(const std::string& slotName,
                                                         const std::string& attachmentName) const {
  const int slot = data().findSlot(slotName);
  if (slot < 0) return nullptr;
  const int attachment = data().slots[slot].findAttachment(attachmentName);
  // An attachment index that no stored picture carries ends in null, as does a picture the factory
  // could not make.
  for (const auto& picture : pictures_)
    if (picture.slot == slot && picture.attachment == attachment) return picture.object.lock();
  return nullptr;
}

}  // namespace engine
