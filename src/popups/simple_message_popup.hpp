#pragma once

#include "ui/popup/popup.hpp"

namespace vantrel {

// A question with two buttons; answers Status SUCCESS (left), FAIL (right) or NONE (closed).
class SimpleMessagePopup : public Popup {
 public:
  explicit SimpleMessagePopup(const PopupContext& context);
  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
};

}  // namespace vantrel
