#pragma once

#include <memory>

#include "engine/display/image.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// Three pictures at one place (NONE, SUCCESS, FAIL); a refresh shows at most one.
class StateImage : public Widget {
 public:
  static std::shared_ptr<StateImage> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return images_[0].get(); }
  std::string type() const override { return "stateImage"; }
  bool hasRefresh() const override { return true; }
  // 1, 2 or 3 (numeric text too); anything else hides all three.
  void refresh(const Value& state) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;
  // The first visible picture (1 to 3), 1 when none is.
  int getCurrentState() const;
  engine::Image* image(int state) const { return state >= 1 && state <= 3 ? images_[state - 1].get() : nullptr; }

 private:
  Value frame_;
  engine::Handle<engine::Image> images_[3];
};

}  // namespace vantrel
