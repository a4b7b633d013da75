#pragma once

#include <memory>

#include "engine/display/shapes.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A pie slice from startAngle over endAngle degrees, masked round.
class Arc : public Widget {
 public:
  explicit Arc(const UiContext& ui) : ui_(ui) {}
  static constexpr const char* kMaskPath = "assets/generic/masks/mask_200.png";
  static constexpr double kMaskSize = 210;

  static std::shared_ptr<Arc> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return group_.get(); }
  std::string type() const override { return "arc"; }
  bool hasRefresh() const override { return true; }
  // Merged into the frame; redrawn only when that changed the frame.
  void refresh(const Value& data) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;

  engine::Polygon* slice() const { return arc_.get(); }
  int builds() const { return builds_; }

 private:
  void build();

  UiContext ui_;
  Value frame_;
  engine::Handle<engine::Group> masterGroup_, group_;
  engine::Handle<engine::Rect> rect_;
  engine::Handle<engine::Polygon> arc_;
  int builds_ = 0;
};

}  // namespace vantrel
