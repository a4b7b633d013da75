#pragma once

#include <memory>

#include "scenes/menu_error_animation.hpp"
#include "scenes/menu_form.hpp"

namespace vantrel {

// Signs a player in with a user name and a password ("connect" through the
// player); success opens "home". The user name loses its spaces, the password is
// sent as typed; an empty one sends nothing and shows "error_no_input".
class Login final : public MenuForm {
 public:
  static constexpr const char* kName = "login";
  static constexpr const char* kLayout = "login";

  explicit Login(MenuContext context);
  ~Login() override;

  void back() override;
  MenuErrorAnimation* errors() const { return errors_.get(); }

 protected:
  void registerControls() override;
  void built() override;
  void submit() override;
  void cancelWarning() override;

 private:
  void showError(const Value& error);

  std::unique_ptr<MenuErrorAnimation> errors_;
};

}  // namespace vantrel
