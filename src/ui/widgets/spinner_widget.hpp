#pragma once

#include <memory>

#include "engine/widgets/spinner.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// The platform spinner drawn from an image sheet (one frame by default).
class SpinnerWidget : public Widget {
 public:
  static std::shared_ptr<SpinnerWidget> create(const UiContext& ui, const Value& frame, engine::Group* parent);
  engine::DisplayObject* element() const override { return spinner_.get(); }
  engine::Spinner* spinner() const { return spinner_.get(); }
  // Pull-to-refresh finds spinners by this name.
  std::string type() const override { return "spinner"; }
  void start();
  void stop();
  const Value& frame() const { return frame_; }

 private:
  Value frame_;
  engine::Handle<engine::Spinner> spinner_;
};

}  // namespace vantrel
