#pragma once

#include <string>
#include <vector>

#include "engine/anim/transitions.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

class SceneFiller;
class Screens;

// The warning sign's pulses, shared by the forms: at `startMs` and `gapMs` later
// it grows to kScale and back (kHalfMs each way); `gapMs` after the second its
// horizontal scale settles back to 1. The timers and transitions are recorded so
// that a submit can cancel them.
struct WarningPulses {
  static constexpr double kScale = 1.5;
  static constexpr double kHalfMs = 200;

  std::vector<engine::TimerId> timers;
  std::vector<engine::TransitionId> transitions;

  void start(engine::DisplayObject& sign, double startMs, double gapMs, engine::Loop& loop, engine::Transitions& tx);
  // Stops what is pending and leaves the sign at its own size.
  void cancel(engine::Loop& loop, engine::Transitions& tx, engine::DisplayObject* sign);

 private:
  void grow(const std::shared_ptr<engine::DisplayObject>& sign, engine::Transitions& tx);
};

// Shows a translated error under a form ("login", "createAccount"): the paragraph
// "error_1" in the group "error_group" with the pulsing "warning_sign", faded in,
// then out. A wrapped text moves the sign down by the reference frame's y_high_diff
// (the frame "error_group" of the screen "createAccount", for every form).
class MenuErrorAnimation {
 public:
  static constexpr double kBaseMs = 1000;
  static constexpr double kFadeMs = 500;
  static constexpr double kWrappedHeight = 25;  // phone points: taller is more than one line
  static constexpr const char* kReferenceScreen = "createAccount";

  MenuErrorAnimation(SceneFiller& sceneFiller, Screens& screens, engine::Loop& loop, engine::Transitions& transitions);
  ~MenuErrorAnimation();
  MenuErrorAnimation(const MenuErrorAnimation&) = delete;
  MenuErrorAnimation& operator=(const MenuErrorAnimation&) = delete;

  void anim(const std::string& textKey);
  // Cancels the pulses of the last anim; its fades run on.
  void cancel();

  const std::string& txt() const { return txt_; }
  const WarningPulses& pulses() const { return pulses_; }

 private:
  SceneFiller& sceneFiller_;
  Screens& screens_;
  engine::Loop& loop_;
  engine::Transitions& transitions_;
  WarningPulses pulses_;
  std::string txt_;
};

}  // namespace vantrel
