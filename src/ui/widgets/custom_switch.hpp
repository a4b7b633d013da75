#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/anim/transitions.hpp"
#include "engine/display/image.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A slide switch: a picture slides under a fixed masked window, 300 ms per
// tap. value() follows the last tap at once.
class CustomSwitch : public Widget, public std::enable_shared_from_this<CustomSwitch> {
 public:
  static constexpr double kSlideMs = 300;

  static std::shared_ptr<CustomSwitch> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return globalGroup_.get(); }
  std::string type() const override { return "switch"; }

  void toggle();
  bool value() const { return value_; }
  // A whole number; otherwise the message and the tag stays.
  std::optional<std::string> setTag(const Value& value);
  std::optional<long long> tag() const { return tag_; }

  engine::Group* switchGroup() const { return switchGroup_.get(); }

 private:
  explicit CustomSwitch(engine::Transitions& transitions) : transitions_(transitions) {}

  engine::Transitions& transitions_;
  Value frame_;
  engine::Handle<engine::Group> globalGroup_;
  engine::Handle<engine::Group> switchGroup_;
  engine::Handle<engine::Image> background_;
  engine::Handle<engine::Image> contour_;
  double minimumX_ = 0, maximumX_ = 0;
  bool value_ = false;
  std::optional<long long> tag_;
  std::optional<engine::TransitionId> slide_;
};

}  // namespace vantrel
