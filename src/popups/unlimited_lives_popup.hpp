#pragma once

#include "ui/popup/popup.hpp"

namespace vantrel {

// The information card for a player whose lives are unlimited; every way out answers false.
class UnlimitedLivesPopup final : public Popup {
 public:
  explicit UnlimitedLivesPopup(const PopupContext& context);
  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
};

}  // namespace vantrel
