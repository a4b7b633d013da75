#pragma once

#include <functional>
#include <memory>

#include "engine/display/image.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A box with a NONE (1) picture and a SUCCESS (2) picture; a tap flips it.
class Checkbox : public Widget, public std::enable_shared_from_this<Checkbox> {
 public:
  static std::shared_ptr<Checkbox> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return group_.get(); }
  std::string type() const override { return "checkbox"; }
  bool hasRefresh() const override { return true; }
  // A number (numeric text too); anything else keeps the state.
  void refresh(const Value& state) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;
  // Called once the state has changed, before the pictures do; state() is the new one.
  void onClick(EventHandler handler) override { clickCallback_ = std::move(handler); }
  // The same moment, with the new state.
  void onState(std::function<void(int)> handler) { stateCallback_ = std::move(handler); }

  void clickEvent();
  int state() const { return state_; }
  engine::Image* noneImage() const { return images_[0].get(); }
  engine::Image* successImage() const { return images_[1].get(); }

 private:
  Checkbox() = default;
  void show();

  Value frame_;
  engine::Handle<engine::Group> group_;
  engine::Handle<engine::Image> images_[2];
  int state_ = 1;
  EventHandler clickCallback_;
  std::function<void(int)> stateCallback_;
};

}  // namespace vantrel
