#pragma once

#include <memory>
#include <optional>

#include "engine/anim/transitions.hpp"
#include "engine/widgets/push_button.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A push button that locks itself while its click handler's work is pending:
// a click disables it and hands the handler the function that turns it back on.
// A drag of more than 5 units goes to the enclosing scroll view.
class SpecialButton : public Widget, public std::enable_shared_from_this<SpecialButton> {
 public:
  static constexpr double kDragHandOver = 5;

  static std::shared_ptr<SpecialButton> create(const UiContext& ui, const Value& frame, engine::Group* parent,
                                               std::optional<double> fontSize = std::nullopt);

  engine::DisplayObject* element() const override { return button_.get(); }
  engine::PushButton* button() const { return button_.get(); }
  std::string type() const override { return "spec_btn"; }
  void onClick(EventHandler handler) override { clickCallback_ = std::move(handler); }

  void enable();
  void disable(double alpha = 0.5);
  void show();
  void hide();
  void toggle();

  bool active() const { return active_; }
  bool visible() const { return visible_; }
  const Value& info() const { return info_; }

 private:
  explicit SpecialButton(engine::Transitions& transitions) : transitions_(transitions) {}

  engine::Transitions& transitions_;
  bool onTouch(const engine::TouchEvent& event);
  void fade(double alpha, double ms);

  Value info_;
  engine::Handle<engine::Group> group_;
  engine::Handle<engine::PushButton> button_;
  bool active_ = true;
  bool visible_ = true;
  EventHandler clickCallback_;
  std::optional<engine::Point> previousTouch_;
  std::optional<engine::TransitionId> fade_;
};

}  // namespace vantrel
