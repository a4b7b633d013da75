/*
 * Wraps the native input field: create builds it from a copy of the frame and routes its events to
 * onInput, which picks the callback for the phase and runs it last, after any drop of focus.
 * Without a field the widget still exists, and show and hide then change nothing.
 */
#include "ui/widgets/textfield_widget.hpp"

#include "engine/widgets/text_input.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<TextfieldWidget> TextfieldWidget::create(const UiContext& ui, const Value& frame,
                                                         engine::Group* parent) {
  std::shared_ptr<TextfieldWidget> self(new TextfieldWidget(ui));
  self->frame_ = frame.is_object() ? frame : Value::object();
  auto input = uiKit::createTextField(ui, self->frame_, parent);
  if (input) {
    // A strong pointer here would let the field's listener keep the widget alive; an event that
    // arrives after the widget's end is ignored.
    std::weak_ptr<TextfieldWidget> weak = self;
    input->setListener([weak](const engine::UserInputEvent& event) {
      if (auto s = weak.lock()) s->onInput(event);
    });
    self->x_ = input->x;
  }
  self->field_ = input;
  return self;
}

void TextfieldWidget::dropFocus() {
  // Only our own focus: on "ended" the keyboard may already belong to the next field.
  auto* input = field_.get();
  if (input && input->hasFocus() && ui_.textInput) ui_.textInput->setFocus(nullptr);
}

void TextfieldWidget::onInput(const engine::UserInputEvent& event) {
  // A copy, so a callback may replace itself through the setters while it runs.
  Callback c;
  if (event.phase == "editing") {
    c = editCallback_;
  } else if (event.phase == "submitted") {
    if (!presentAndNotFalse(ui_.config, "simulator")) dropFocus();
    c = submitCallback_;
  } else if (event.phase == "began") {
    c = beginCallback_;
  } else if (event.phase == "ended") {
    dropFocus();
    c = endCallback_;
  }
  if (c) c(event);
}

void TextfieldWidget::show() {
  // Assigns instead of adding, so one call undoes several hides: from x 50 two hides lead to
  // -7950, and show returns to 50.
  if (auto* input = field_.get()) input->x = widgetValues::number(frame_, "x").value_or(0);
}

void TextfieldWidget::hide() {
  dropFocus();
  if (auto* input = field_.get()) input->x -= kHideShift;
}

}  // namespace vantrel
