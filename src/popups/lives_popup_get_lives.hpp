#pragma once

#include <memory>

#include "model/lives_countdown.hpp"
#include "popups/lives_popups.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

// The time to the next life (or the full-lives text) and the way to ask friends for
// lives. Listens to the player's lives countdown while it is on screen.
class LivesPopupGetLives final : public Popup {
 public:
  LivesPopupGetLives(const PopupContext& context, LivesContext lives);
  ~LivesPopupGetLives() override;

  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
  bool hide(const Values& answer = {}) override;

  // One tick of the countdown, drawn while the popup is on screen.
  void onTick(const TimeLeft& left, bool stopped);

  // What the friend picker is opened with to ask for lives.
  static Value pickerData();

 private:
  void askForLives();
  void stopListening();

  LivesContext lives_;
  bool fullShown_ = false;
  std::weak_ptr<int> listener_;  // held by the listener: gone when the countdown drops it
  LivesCountdown::ListenerId listenerId_ = 0;
};

}  // namespace vantrel
