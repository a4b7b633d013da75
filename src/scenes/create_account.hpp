#pragma once

#include <memory>

#include "scenes/menu_error_animation.hpp"
#include "scenes/menu_form.hpp"

namespace vantrel {

// Creates an account from a user name, a password and an optional e-mail
// ("account/create" through the player, with the player's country and picture);
// success opens "home" with the session installed. The name and the e-mail lose
// their spaces, the password is kept as typed (the log-in form sends it so too);
// an empty name or password, or an e-mail that cannot be one, sends nothing.
class CreateAccount final : public MenuForm {
 public:
  static constexpr const char* kName = "create_account";
  static constexpr const char* kLayout = "createAccount";

  explicit CreateAccount(MenuContext context);
  ~CreateAccount() override;

  void back() override;
  MenuErrorAnimation* errors() const { return errors_.get(); }

 protected:
  void registerControls() override;
  void built() override;
  void submit() override;
  void cancelWarning() override;
  void shown() override;

 private:
  void showError(const Value& error);

  std::unique_ptr<MenuErrorAnimation> errors_;
};

}  // namespace vantrel
