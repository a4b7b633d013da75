#pragma once

#include <functional>

#include "popups/lives_popups.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

// Links the signed-in account to the social network. Answers false once it is
// linked, else the failure's error ({code 101} when there is none or the player
// closed the popup).
class LivesPopupConnection final : public Popup {
 public:
  static constexpr int kClosedByPlayer = 101;

  LivesPopupConnection(const PopupContext& context, LivesContext lives);
  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
  // Closed with no answer (the back key, a scene change), the player closed it.
  bool hide(const Values& answer = {}) override;

  // The answer for a failure: the error itself, or {code 101} without one.
  static Value failureAnswer(const Value& error);

 private:
  void link(std::function<void()> release);

  LivesContext lives_;
};

}  // namespace vantrel
