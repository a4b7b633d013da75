#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/image.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// What the avatar widget needs of the avatar pictures (built elsewhere).
class AvatarPictures {
 public:
  virtual ~AvatarPictures() = default;
  virtual bool isValidCode(const std::string& code) const = 0;
  // Draws the code at the group's origin, 380 units wide at scale 1.
  virtual std::shared_ptr<engine::DisplayObject> getAvatar(const std::string& code, engine::Group& group,
                                                           const Value& frame, const std::string& objectId) = 0;
};

// A player's round picture: a photo URL, an avatar code or the placeholder,
// with a ring and badges.
class Avatar : public Widget, public std::enable_shared_from_this<Avatar> {
 public:
  static constexpr const char* kMaskPath = "assets/generic/masks/mask_200.png";
  static constexpr const char* kRingPath = "assets/home/border_profil_pic_70px.png";
  static constexpr const char* kPlaceholderPath = "assets/avatar/random_ppic.png";
  // The art pipeline makes PNG pictures only.
  static constexpr const char* kBadgePath = "assets/generic/placeholder55.png";
  static constexpr double kCodeWidth = 380;

  static std::shared_ptr<Avatar> create(const UiContext& ui, const Value& frame, engine::Group* parent);
  static constexpr double kSaveDelay = 100;

  // "friend_picture_" + the safe form of objectId + ".jpg".
  static std::string photoName(const std::string& objectId);
  // "avatar_" + the safe form of objectId + ".png".
  static std::string savedName(const std::string& objectId);

  engine::DisplayObject* element() const override { return group_.get(); }
  std::string type() const override { return "avatar"; }
  bool hasRefresh() const override { return true; }
  // Merged into the frame; rebuilt only when that changed it.
  void refresh(const Value& data) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;
  // Writes the round picture to the temporary folder a little later, once it
  // has been drawn; `cached` tells whether the file was written.
  void saveMe();

  const std::string& pictureType() const { return pictureType_; }
  engine::DisplayObject* image() const { return image_.get(); }
  engine::Image* outline() const { return outline_.get(); }
  const std::vector<engine::Handle<engine::Group>>& badges() const { return badges_; }
  int builds() const { return builds_; }
  bool destroyed() const { return destroyed_; }
  bool cached() const { return cached_; }
  bool saving() const { return saving_; }

 private:
  explicit Avatar(const UiContext& ui) : ui_(ui) {}
  void build();
  void showFile(const Value& copy);
  void mask(engine::DisplayObject& picture, double scale);
  void addBadge(const Value& badge, bool left);
  bool writePicture();

  UiContext ui_;
  Value frame_;
  engine::Handle<engine::Group> masterGroup_, group_;
  engine::Handle<engine::DisplayObject> image_;
  engine::Handle<engine::Image> outline_;
  std::vector<engine::Handle<engine::Group>> badges_;
  std::string pictureType_;
  unsigned generation_ = 0;
  int builds_ = 0;
  bool destroyed_ = false;
  bool cached_ = false;
  bool saving_ = false;
};

}  // namespace vantrel
