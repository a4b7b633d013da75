/*
 * Takes a name and a password, signs the player in and moves on to home, or shows what went wrong
 * and gives the form back. built() makes the error animation from filler_, so the layout filler
 * must exist by then. Empty input and a failed promise both end in showError, so the form is
 * restored in one place.
 */
#include "scenes/login.hpp"

#include "core/error_codes.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/loading_popup.hpp"

namespace vantrel {

Login::Login(MenuContext context)
    : MenuForm(std::move(context), {kName, kLayout, {"fieldId", "fieldPwd"}, "login", true}) {}

Login::~Login() = default;

void Login::registerControls() {
  registerSubmit("buttonLogin");
  registerLink("buttonPwdForgotten", [this] { goTo("password"); });
  registerLink("buttonNoAccount", [this] { goTo("create_account"); });
}

void Login::built() {
  errors_ = std::make_unique<MenuErrorAnimation>(*filler_, context_.ui.screens, context_.ui.app.loop(),
                                                 context_.ui.app.transitions());
}

void Login::cancelWarning() {
  if (errors_) errors_->cancel();
}

void Login::back() { goTo("menu", "slideRight"); }

void Login::submit() {
  const std::string typed = fieldText("fieldId");
  context_.log.write("LOGIN", typed);
  const std::string username = withoutSpaces(typed);
  context_.log.write("LOGIN", username);
  const std::string password = fieldText("fieldPwd");
  // Hidden before the checks because both failing paths go through showError, which shows the
  // fields again. On success they stay hidden while home opens.
  setFieldsShown(false);
  // A name of spaces only is no name.
  if (username.empty() || password.empty()) {
    showError(localError(kNoInput));
    return;
  }
  overlay_->show();
  Promise(context_.ui.app.loop(), [this, credentials = Value{{"username", username}, {"password", password}}](
                                      Deferred d, const Values&) { context_.player.signIn().login(d, credentials); })
      .and_then(guarded([this](const Values&) {
                  overlay_->hide();
                  goTo("home");
                }),
                guarded([this](const Values& error) { showError(error.empty() ? Value() : error[0]); }));
}

// Also serves the empty-input path, where this submit has not shown the overlay. Before built()
// has run there is no warning to play, but the fields still come back.
void Login::showError(const Value& error) {
  context_.log.write("CONNECT", "failed " + error.dump());
  const std::string key = getErrorMessage(context_.log, error, "login", "error_login_failed").txt;
  overlay_->hide();
  if (errors_) errors_->anim(key);
  setFieldsShown(true);
}

}  // namespace vantrel
