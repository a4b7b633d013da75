/*
 * Builds three images from one frame, differing in their path, and selects among them by
 * visibility. create() ends by passing the frame's "state" to refresh(), so the first choice
 * follows the same route as later ones. The state itself is not stored; getCurrentState() reads it
 * back from the images.
 */
#include "ui/widgets/state_image.hpp"

#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<StateImage> StateImage::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<StateImage>();
  self->frame_ = frame.is_object() ? frame : Value::object();
  const char* paths[3] = {"pathNone", "pathSuccess", "pathFail"};
  for (int i = 0; i < 3; ++i) {
    Value copy = self->frame_;
    copy["path"] = field(self->frame_, paths[i]);
    self->images_[i] = uiKit::createImage(ui, copy, parent).image;
  }
  self->refresh(field(self->frame_, "state"));
  return self;
}

void StateImage::refresh(const Value& state) {
  const auto n = widgetValues::number(state);
  for (int i = 0; i < 3; ++i) {
    // State 2 shows images_[1]; a fraction such as 2.5 matches none.
    if (auto* image = images_[i].get()) image->isVisible = n && *n == i + 1;
  }
}

int StateImage::getCurrentState() const {
  for (int i = 0; i < 3; ++i) {
    if (auto* image = images_[i].get(); image && image->isVisible) return i + 1;
  }
  return 1;
}

void StateImage::destroy() {
  for (auto& image : images_) {
    if (auto* i = image.get()) i->removeSelf();
  }
}

}  // namespace vantrel
