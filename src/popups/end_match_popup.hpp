#pragma once

#include "popups/result_card_context.hpp"
#include "popups/share_box.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

// The result of an ended match: both sides with avatar, name, level and total,
// the winner's row raised with the crown, the outcome and the gain. Details
// answers true, the close controls false; a ticked share box posts the story.
class EndMatchPopup : public Popup {
 public:
  EndMatchPopup(const PopupContext& context, ResultCardContext cards);

  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;

  const ShareBox& shareBox() const { return share_; }

 private:
  void share();
  void raiseWinner();
  double frameNumber(const char* frame, const char* key) const;

  ResultCardContext cards_;
  ShareBox share_;
  Value data_;
};

}  // namespace vantrel
