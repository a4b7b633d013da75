#pragma once

#include <memory>

#include "engine/display/shapes.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A filled, optionally stroked circle under the round mask.
class Circle : public Widget {
 public:
  static std::shared_ptr<Circle> create(const UiContext& ui, const Value& frame, engine::Group* parent);
  engine::DisplayObject* element() const override { return circle_.get(); }
  std::string type() const override { return "circle"; }

 private:
  engine::Handle<engine::Circle> circle_;
};

}  // namespace vantrel
