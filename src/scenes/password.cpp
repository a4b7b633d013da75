/*
 * Runs the form that asks for a password reset. A submitted address is checked locally first, and
 * only a plausible one reaches the backend. Local and backend failures meet in showWarning, which
 * turns the error's code into a text key and starts the pulsing sign. The pulses run on the app's
 * loop and transitions, so they are cancelled when the scene is destroyed.
 */
#include "scenes/password.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "online/server_api.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/widgets/paragraph.hpp"

namespace vantrel {

Password::Password(MenuContext context) : MenuForm(std::move(context), {kName, kLayout, {"fieldMail"}, "", false}) {}

Password::~Password() { pulses_.cancel(context_.ui.app.loop(), context_.ui.app.transitions(), nullptr); }

void Password::registerControls() {
  registerSubmit("buttonResetPwd");
  registerLink("buttonAlreadyRegistered", [this] { goTo("login", "slideRight"); });
}

void Password::built() {
  // The error line waits unseen under the instructions until an error shows.
  Element* line = filler_->getElementClass("error_1");
  // Only the alpha is cleared, so the paragraph exists already and showWarning can change its text
  // and reveal it.
  if (engine::DisplayObject* group = line && line->widget ? line->widget->element() : nullptr) group->alpha = 0;
}

void Password::cancelWarning() {
  // The filler may not exist yet or any more; the pulses are then cancelled without a sign.
  pulses_.cancel(context_.ui.app.loop(), context_.ui.app.transitions(),
                 filler_ ? filler_->getElement("warning_sign") : nullptr);
}

void Password::back() { goTo("menu", "slideRight"); }

std::string Password::errorKey(const Value& code) {
  // An error without a numeric code, such as a null Value, gets the general message. A code of 205
  // gives "error_request_password_no_user".
  if (!code.is_number()) return "error_request_password_failed";
  switch (code.get<int>()) {
    case -1:
      return "error_no_internet";
    case 204:
      return "error_empty_email";
    case 205:
      return "error_request_password_no_user";
    case kInvalidEmail:
      return "error_invalid_email";
    case kNoInput:
      return "error_no_input";
    default:
      return "error_request_password_failed";
  }
}

void Password::submit() {
  const std::string email = withoutSpaces(fieldText("fieldMail"));
  // The empty check comes before the plausibility check, so a blank field gets its own message and
  // not the one for a malformed address.
  if (email.empty()) {
    showWarning(localError(kNoInput));
    return;
  }
  if (!plausibleEmail(email)) {
    showWarning(localError(kInvalidEmail));
    return;
  }
  // The fields stay hidden while the request runs; the success handler and showWarning each bring
  // them back and hide the overlay.
  setFieldsShown(false);
  overlay_->show();
  Promise(context_.ui.app.loop(),
          [this, email](Deferred d, const Values&) { context_.backend.promiseRequest(d, "forget_password", email); })
      .and_then(guarded([this](const Values&) {
                  goTo("login");
                  setFieldsShown(true);
                  overlay_->hide();
                }),
                guarded([this](const Values& error) { showWarning(error.empty() ? Value() : error[0]); }));
}

void Password::showWarning(const Value& error) {
  overlay_->hide();
  const std::string key = errorKey(vantrel::field(error, "code"));
  context_.log.write("PASSWORD", "failed " + error.dump());
  // Without a filler there is nothing to draw on, so the error is only logged and the overlay
  // hidden.
  if (!filler_) return;
  Element* line = filler_->getElementClass("error_1");
  if (auto paragraph = line ? std::dynamic_pointer_cast<Paragraph>(line->widget) : nullptr) {
    paragraph->refreshText(key);
    if (engine::DisplayObject* group = paragraph->element()) group->alpha = 1;
  }
  engine::DisplayObject* sign = filler_->getElement("warning_sign");
  if (sign) sign->alpha = 1;
  if (engine::DisplayObject* instructions = filler_->getElement("instructionsPwd")) instructions->alpha = 0;
  setFieldsShown(true);
  // Started last, once the sign is visible; a layout without the sign still shows the text.
  if (sign) pulses_.start(*sign, 0, kPulseGapMs, context_.ui.app.loop(), context_.ui.app.transitions());
}

}  // namespace vantrel
