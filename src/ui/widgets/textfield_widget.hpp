#pragma once

#include <functional>
#include <memory>

#include "engine/widgets/text_field.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// The native one-line input with its four callbacks; hide() moves it out of
// sight (4000 units left per call), show() puts it back at the frame's x.
class TextfieldWidget : public Widget, public std::enable_shared_from_this<TextfieldWidget> {
 public:
  using Callback = std::function<void(const engine::UserInputEvent&)>;
  static constexpr double kHideShift = 4000;

  static std::shared_ptr<TextfieldWidget> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return field_.get(); }
  engine::TextField* textField() const { return field_.get(); }
  std::string type() const override { return "textField"; }

  void onEdit(Callback c) { editCallback_ = std::move(c); }
  void onSubmit(Callback c) { submitCallback_ = std::move(c); }
  void onBegin(Callback c) { beginCallback_ = std::move(c); }
  void onEnd(Callback c) { endCallback_ = std::move(c); }
  void show();
  void hide();
  double x() const { return x_; }

 private:
  explicit TextfieldWidget(const UiContext& ui) : ui_(ui) {}
  void onInput(const engine::UserInputEvent& event);
  void dropFocus();

  UiContext ui_;
  Value frame_;
  engine::Handle<engine::TextField> field_;
  double x_ = 0;
  Callback editCallback_, submitCallback_, beginCallback_, endCallback_;
};

}  // namespace vantrel
