/*
 * Checks the sign-up form, sends it through the player's sign-in and leads to "home" or to an
 * animated error. The fields are hidden as soon as submit has read them, and both outcomes bring
 * them back and hide the overlay. Local checks and refused requests end in the same error path.
 */
#include "scenes/create_account.hpp"

#include "core/error_codes.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/plugins/analytics.hpp"
#include "model/player.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/loading_popup.hpp"

namespace vantrel {

CreateAccount::CreateAccount(MenuContext context)
    : MenuForm(std::move(context), {kName, kLayout, {"fieldId", "fieldPwd", "fieldMail"}, "", true}) {}

CreateAccount::~CreateAccount() = default;

void CreateAccount::registerControls() {
  registerSubmit("buttonCreateAccount");
  registerLink("buttonAlreadyRegistered", [this] {
    context_.analytics.designEvent("Login:Sign in:Back");
    goTo("menu", "slideRight");
  });
}

void CreateAccount::built() {
  // Needs the finished filler, so it cannot be made in the constructor; until then errors_ is null
  // and its users check for that.
  errors_ = std::make_unique<MenuErrorAnimation>(*filler_, context_.ui.screens, context_.ui.app.loop(),
                                                 context_.ui.app.transitions());
}

void CreateAccount::cancelWarning() {
  if (errors_) errors_->cancel();
}

void CreateAccount::shown() { context_.analytics.designEvent("Login:Sign in"); }

void CreateAccount::back() {
  context_.analytics.designEvent("Login:Sign in:Back");
  lowerFields();
  goTo("menu", "slideRight");
}

void CreateAccount::submit() {
  const std::string username = withoutSpaces(fieldText("fieldId"));
  const std::string password = fieldText("fieldPwd");
  const std::string email = withoutSpaces(fieldText("fieldMail"));
  // Every way out of submit has to show the fields again: showError does so for failures, the
  // success callback for the rest.
  setFieldsShown(false);
  if (username.empty() || password.empty()) {
    showError(localError(kNoInput));
    return;
  }
  // An empty e-mail passes, and is then left out of the request instead of being sent blank.
  if (!email.empty() && !plausibleEmail(email)) {
    showError(localError(kInvalidEmail));
    return;
  }
  Value fields = {{"username", username},
                  {"password", password},
                  {"country", context_.player.country},
                  {"picture", context_.player.profile ? context_.player.profile->picture : std::string()}};
  if (!email.empty()) fields["email"] = email;
  overlay_->show();
  // The fields are captured by value because the request and its callbacks can run after submit
  // has returned.
  Promise(context_.ui.app.loop(),
          [this, fields](Deferred d, const Values&) { context_.player.signIn().create_account(d, fields); })
      .and_then(guarded([this, withEmail = !email.empty()](const Values&) {
                  setFieldsShown(true);
                  overlay_->hide();
                  if (withEmail) context_.analytics.designEvent("Login:Sign in:Email");
                  goTo("home");
                }),
                guarded([this](const Values& error) { showError(error.empty() ? Value() : error[0]); }));
}

void CreateAccount::showError(const Value& error) {
  context_.log.write("CREATEACT", "Failed " + error.dump(), 4);
  const std::string key = getErrorMessage(context_.log, error).txt;
  context_.log.write("CREATEACT", "Failed " + key);
  // Local checks get here before the overlay was ever shown, so hiding it must also work then.
  overlay_->hide();
  setFieldsShown(true);
  if (errors_) errors_->anim(key);
}

}  // namespace vantrel
