#pragma once

#include <memory>

#include "online/facebook_connect.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

class LoadingPopup;
struct ShellHooks;

// The connection step's screens over the shell's popup manager, looked up at each
// call (the manager comes later in the start-up than the clients that hold this).
// Without the manager, or without a "connection" popup class, the step ends as if
// the player had closed the popup ({code 101}), on a later turn.
class PopupConnectionUi final : public ConnectionUi {
 public:
  static constexpr int kClosedCode = 101;

  PopupConnectionUi(const ShellHooks& shell, engine::Loop& loop);
  ~PopupConnectionUi() override;

  void showLoading() override;
  void hideLoading() override;
  void openConnectionPopup(std::function<void(const Value& answer)> onClosed) override;
  void showError(const Value& error, const std::string& family, double fontSize,
                 std::function<void()> onClosed) override;

 private:
  const ShellHooks& shell_;
  engine::Loop& loop_;
  std::unique_ptr<LoadingPopup> loading_;  // one overlay of its own, made on first use
};

}  // namespace vantrel
