/*
 * Builds a sign-in form from its layout and ties its text fields, buttons and keyboard to the
 * submit step that a derived class supplies. create makes the filler first, then lets the derived
 * class register its controls, builds the elements and wires the fields, since wiring looks up
 * finished widgets. Until then filler_ is null, and showing, hiding and field lookups do nothing.
 * The tap listeners and guarded callbacks hold weak copies of alive_, so that a late call does
 * nothing once the form is gone.
 */
#include "scenes/menu_form.hpp"

#include <algorithm>

#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/widgets/text_field.hpp"
#include "engine/widgets/text_input.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/widgets/textfield_widget.hpp"

namespace vantrel {

std::string withoutSpaces(const std::string& text) {
  std::string out = text;
  // Only ' ' is dropped; tabs and line breaks stay.
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}

bool plausibleEmail(const std::string& address) {
  const std::size_t at = address.find('@');
  if (address.size() > 254 || at == std::string::npos || at == 0) return false;
  if (address.find('@', at + 1) != std::string::npos) return false;
  if (address.find('.', at + 2) == std::string::npos || address.back() == '.') return false;
  // Unsigned, so that bytes of 0x80 and above, as in UTF-8 letters, are not negative and therefore
  // taken for blanks.
  return std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

Value localError(int code) { return Value{{"code", code}}; }

// overlay_ and switch_ are built from context_ and setup_, not from the moved-from parameters, so
// those two must stay declared before them in the class.
MenuForm::MenuForm(MenuContext context, Setup setup)
    : context_(std::move(context)),
      setup_(std::move(setup)),
      overlay_(std::make_unique<LoadingPopup>(context_.popups, setup_.overlayText)),
      switch_(context_.ui.app.loop(), context_.scenes, setup_.sceneName) {}

MenuForm::~MenuForm() {
  *alive_ = false;
  if (filler_) filler_->destroy();
}

void MenuForm::create(const engine::SceneEvent&) {
  Value* frames = context_.ui.screens.getFrameGroup(setup_.layout);
  if (!frames) {
    context_.log.write("MENU", std::string("The layout ") + setup_.layout + " is missing", 4);
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui, frames, view.get());
  context_.keys.subscribe(
      setup_.sceneName, [this] { back(); }, alive_);
  registerControls();
  filler_->registerEvent("buttonBack", "onClick", [this](const UiEvent& e) {
    if (context_.playSound) context_.playSound("buttonDown");
    back();
    if (e.release) e.release();
  });
  filler_->createElements();
  wireFields();
  built();
}

void MenuForm::wireFields() {
  for (std::size_t i = 0; i < setup_.fields.size(); ++i) {
    TextfieldWidget* input = field(setup_.fields[i]);
    // A name without a text field widget in the layout is skipped, and return on the field before
    // it then moves nowhere.
    if (!input) continue;
    // Found by its layout name, as a player's script names it.
    if (input->textField()) input->textField()->name = setup_.fields[i];
    input->onBegin([this](const engine::UserInputEvent&) { raiseFields(); });
    input->onEnd([this](const engine::UserInputEvent&) { lowerFields(); });
    const bool last = i + 1 == setup_.fields.size();
    const std::string next = last ? "" : setup_.fields[i + 1];
    // last and next are copied because the handler outlives this loop: with fields "a" and "b",
    // the first gets next "b" and the second gets last true.
    input->onSubmit([this, last, next](const engine::UserInputEvent&) {
      if (!last) {
        TextfieldWidget* following = field(next);
        if (following && context_.ui.textInput) context_.ui.textInput->setFocus(following->textField());
        return;
      }
      dropFocus();
      lowerFields();
      cancelWarning();
      submit();
    });
  }
  // The keyboard goes when the player taps beside the fields.
  for (const char* name : {"background", "logo"}) {
    if (engine::DisplayObject* object = filler_->getElement(name)) {
      object->name = name;
      std::weak_ptr<bool> alive = alive_;
      object->addTapListener([this, alive](const engine::TapEvent&) {
        if (alive.expired()) return false;
        dropFocus();
        lowerFields();
        return true;
      });
    }
  }
}

void MenuForm::show(const engine::SceneEvent& event) {
  // Without a built layout shown() is not called either.
  if (!filler_) return;
  if (event.phase == "will") {
    for (const auto& name : setup_.fields) {
      if (TextfieldWidget* input = field(name); input && input->textField()) input->textField()->setText("");
    }
    if (setup_.fieldsFollowTheScene) setFieldsShown(true);
    return;
  }
  if (event.phase == "did") shown();
}

void MenuForm::hide(const engine::SceneEvent& event) {
  if (event.phase == "will" && filler_ && setup_.fieldsFollowTheScene) setFieldsShown(false);
}

TextfieldWidget* MenuForm::field(const std::string& name) const {
  if (!filler_) return nullptr;
  auto it = filler_->elements.find(name);
  if (it == filler_->elements.end()) return nullptr;
  // Null also when the element is another kind of widget. The pointer does not own the widget, so
  // look it up again instead of keeping it.
  return dynamic_cast<TextfieldWidget*>(it->second.widget.get());
}

std::string MenuForm::fieldText(const std::string& name) const {
  TextfieldWidget* input = field(name);
  return input && input->textField() ? input->textField()->text() : std::string();
}

void MenuForm::registerSubmit(const std::string& button) {
  filler_->registerEvent(button, "onClick", [this](const UiEvent& e) {
    if (context_.playSound) context_.playSound("buttonDown");
    cancelWarning();
    submit();
    // The overlay blocks the screen from here on.
    if (e.release) e.release();
  });
}

// action must not be empty: it is called unchecked, and an empty std::function throws.
void MenuForm::registerLink(const std::string& button, std::function<void()> action) {
  filler_->registerEvent(button, "onRelease", [this, action = std::move(action)](const UiEvent&) {
    if (context_.playSound) context_.playSound("buttonDown");
    action();
  });
}

void MenuForm::setFieldsShown(bool shown) {
  for (const auto& name : setup_.fields) {
    if (TextfieldWidget* input = field(name)) shown ? input->show() : input->hide();
  }
}

void MenuForm::raiseFields() {
  if (filler_) filler_->moveTextGroupUp(kFieldGroup);
}

void MenuForm::lowerFields() {
  if (filler_) filler_->moveTextGroupDown(kFieldGroup);
}

void MenuForm::dropFocus() {
  if (context_.ui.textInput) context_.ui.textInput->setFocus(nullptr);
}

void MenuForm::goTo(const std::string& scene, const Value& effect) { switch_.go(scene, effect); }

std::function<void(Deferred, const Values&)> MenuForm::guarded(std::function<void(const Values&)> fn) {
  // The Deferred is not handed on, so fn cannot settle the step through it.
  return [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)](Deferred, const Values& values) {
    if (!alive.expired()) fn(values);
  };
}

}  // namespace vantrel
