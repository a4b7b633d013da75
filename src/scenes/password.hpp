#pragma once

#include "scenes/menu_error_animation.hpp"
#include "scenes/menu_form.hpp"

namespace vantrel {

// Asks the backend to mail a password-reset link to an address ("forget_password");
// success opens "login". An error replaces the instructions with its text under a
// pulsing warning sign, which then stay for the scene's life.
class Password final : public MenuForm {
 public:
  static constexpr const char* kName = "password";
  static constexpr const char* kLayout = "password";
  static constexpr double kPulseGapMs = 400;

  explicit Password(MenuContext context);
  ~Password() override;

  void back() override;
  // The text key an error code shows.
  static std::string errorKey(const Value& code);
  const WarningPulses& pulses() const { return pulses_; }

 protected:
  void registerControls() override;
  void built() override;
  void submit() override;
  void cancelWarning() override;

 private:
  void showWarning(const Value& error);

  WarningPulses pulses_;
};

}  // namespace vantrel
