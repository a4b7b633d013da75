#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/display/display_object.hpp"
#include "engine/media/skeleton.hpp"

namespace engine {

// Makes the picture of one attachment: the image path is relative to the
// resource folder, (w, h) the attachment's size. Null when there is none.
using PictureFactory = std::function<std::shared_ptr<DisplayObject>(const std::string& imagePath, double w, double h)>;

// A skeleton drawn into a display group: one picture per attachment of every
// slot, in slot order, placed, scaled, rotated, tinted and shown or hidden at
// every world update. The group and the pictures are held weakly: once the
// owner removes them, updates only pose the skeleton.
class SkeletonDrawable : public Skeleton {
 public:
  // With a display, pictures are made by newImageRect from the resource folder
  // until another factory is set; without one, nothing is drawn until then.
  SkeletonDrawable(std::shared_ptr<const SkeletonData> data, const std::shared_ptr<Group>& group,
                   Display* display = nullptr);

  // Debug drawing of the bones and of the attachments' bounding box.
  bool debug = false;
  bool debugAabb = false;

  // Replaces the factory; pictures already made are removed and made anew
  // at the next world update.
  void setPictureFactory(PictureFactory factory);

  // Poses the bones, then brings the pictures in line with the pose.
  void updateWorldTransform() override;

  // The picture of one attachment of one slot; null when not made (yet) or gone.
  std::shared_ptr<DisplayObject> picture(const std::string& slotName, const std::string& attachmentName) const;
  Group* group() const { return group_.get(); }

 private:
  struct Picture {
    int slot = 0;
    int attachment = 0;
    Handle<DisplayObject> object;
  };
  void buildPictures();
  void removePictures();
  void placePicture(const Picture& picture);
  void drawDebug();
  void removeDebug();

  Handle<Group> group_;
  PictureFactory factory_;
  bool built_ = false;
  std::vector<Picture> pictures_;
  std::vector<Handle<DisplayObject>> debugObjects_;
};

}  // namespace engine
