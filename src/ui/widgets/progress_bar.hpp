#pragma once

#include <memory>
#include <optional>

#include "engine/display/image.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A gauge: the foreground slides under a mask; step 0 is empty, 1 full.
class ProgressBar : public Widget {
 public:
  static std::shared_ptr<ProgressBar> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return globalGroup_.get(); }
  std::string type() const override { return "progress_bar"; }
  bool hasRefresh() const override { return true; }
  // Only a numeric `step` counts; the same step again does no work.
  void refresh(const Value& data) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;

  void setPercentage(double step);
  std::optional<double> step() const { return step_; }
  engine::Image* foreground() const { return foreground_.get(); }
  engine::Image* rightIcon() const { return rightIcon_.get(); }
  engine::Image* leftIcon() const { return leftIcon_.get(); }

 private:
  Value frame_;
  engine::Handle<engine::Group> globalGroup_, barGroup_;
  engine::Handle<engine::Image> background_, foreground_, shadow_, leftIcon_, rightIcon_;
  std::optional<double> step_;
};

}  // namespace vantrel
