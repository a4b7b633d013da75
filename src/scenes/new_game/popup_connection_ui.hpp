#pragma once

#include "online/facebook_connect.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

class LoadingPopup;
class PopupManager;

// The social connection step drawn with the game's popups: the screen's loading
// overlay, the "connection" popup and the message popup for its errors.
class PopupConnectionUi final : public ConnectionUi {
 public:
  PopupConnectionUi(engine::Loop& loop, PopupManager* popups, LoadingPopup* loading)
      : loop_(loop), popups_(popups), loading_(loading) {}

  void showLoading() override;
  void hideLoading() override;
  void openConnectionPopup(std::function<void(const Value& answer)> onClosed) override;
  void showError(const Value& error, const std::string& family, double fontSize,
                 std::function<void()> onClosed) override;

 private:
  engine::Loop& loop_;
  PopupManager* popups_;
  LoadingPopup* loading_;
};

}  // namespace vantrel
