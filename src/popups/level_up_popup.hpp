#pragma once

#include <memory>

#include "engine/core/loop.hpp"
#include "popups/result_card_context.hpp"
#include "popups/share_box.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class Animation;

// The level-up card: the old level gives way to the new one with a star burst and
// the win sound. It stays a second after it is told to hide, and its continue
// button reports the close at once as well as after the fade.
class LevelUpPopup : public Popup {
 public:
  LevelUpPopup(const PopupContext& context, ResultCardContext cards);
  ~LevelUpPopup() override;

  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
  bool hide(const Values& answer = {}) override;

  // Per frame while the stars run.
  void updateAnims(const engine::FrameEvent& event);
  // Cancels the timers, removes the stars and stops the per-frame step.
  void destroy();

  bool launched() const { return launched_; }
  const ShareBox& shareBox() const { return share_; }

 private:
  void newLevel();
  double stepDelay(const char* frame) const;

  ResultCardContext cards_;
  ShareBox share_;
  std::unique_ptr<Animation> stars_;
  bool launched_ = false;
  engine::TimerId bannerTimer_ = 0, levelTimer_ = 0;
  engine::ListenerId frameListener_ = 0;
};

}  // namespace vantrel
