/*
 * Connects the avatar widget to the shared picture cache: a temporary model checks codes, loose
 * frame records become typed frames, and the drawing itself is left to the cache.
 */
#include "avatar/avatar_pictures_adapter.hpp"

#include "ui/widgets/widget_values.hpp"

namespace vantrel {

bool AvatarPicturesAdapter::isValidCode(const std::string& code) const { return AvatarModel().isValidCode(code); }

std::shared_ptr<engine::DisplayObject> AvatarPicturesAdapter::getAvatar(const std::string& code, engine::Group& group,
                                                                        const Value& frame,
                                                                        const std::string& objectId) {
  // Stays empty when the frame is not an object, so the cache receives no placement at all rather
  // than one at 0,0. Inside an object, a missing width becomes 380.
  std::optional<AvatarFrame> placed;
  if (frame.is_object()) {
    placed.emplace();
    placed->x = widgetValues::number(frame, "x").value_or(0);
    placed->y = widgetValues::number(frame, "y").value_or(0);
    placed->w = widgetValues::number(frame, "w").value_or(AvatarView::kWidth);
  }
  return cache_->getAvatar(code, &group, placed, objectId);
}

std::shared_ptr<AvatarPicturesAdapter> makeAvatarPictures(engine::App& app, Log& log) {
  return std::make_shared<AvatarPicturesAdapter>(std::make_shared<AvatarCache>(app, log));
}

}  // namespace vantrel
