#pragma once

#include <functional>

#include "ui/popup/popup.hpp"

namespace vantrel {

// One-button notice: illustration, body text (with the error code suffix) and a button.
class MessagePopup : public Popup {
 public:
  static constexpr double kDefaultFontSize = 15;
  static constexpr double kLogoScale = 1 / 1.8;

  explicit MessagePopup(const PopupContext& context);
  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;

  // The data with the defaults filled in, the code rewritten into its suffix and the
  // font size scaled for the device.
  static Value prepareData(const Value& data, double gameScale);

  // Run by the button instead of closing, when the opener gave one.
  std::function<void()> callback;

 private:
  Value scale_;  // the device's GAME_SCALE
};

}  // namespace vantrel
