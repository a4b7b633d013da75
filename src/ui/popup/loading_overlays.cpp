/*
 * Counts the live loading overlays around one shared animation. The first added() registers the
 * per-frame listener, which updates the animation only while one exists and its launch succeeded;
 * the last removed() unregisters the listener and drops the animation.
 */
#include "ui/popup/loading_overlays.hpp"

#include "ui/anim/animation.hpp"
#include "ui/popup/loading_popup.hpp"

namespace vantrel {

LoadingOverlays::LoadingOverlays(engine::Loop& loop) : loop_(loop) {}

LoadingOverlays::~LoadingOverlays() {
  animation_.reset();
  if (listener_) loop_.removeFrameListener(listener_);
}

void LoadingOverlays::closeCurrent() {
  if (current_) current_->hide();
}

void LoadingOverlays::added() {
  if (overlays_++ > 0) return;
  listener_ = loop_.addFrameListener([this](const engine::FrameEvent& event) {
    if (animation_ && launched_) animation_->update(event);
  });
}

void LoadingOverlays::removed(const LoadingPopup* overlay) {
  if (current_ == overlay) current_ = nullptr;
  // The animation would otherwise keep drawing through this overlay's layout.
  if (drawnBy_ == overlay) forget();
  if (--overlays_ > 0) return;
  loop_.removeFrameListener(listener_);
  // Zero marks the listener as gone, so the destructor does not remove it twice.
  listener_ = 0;
  animation_.reset();
  drawnBy_ = nullptr;
  launched_ = false;
}

void LoadingOverlays::forget() {
  if (animation_) animation_->DeleteAnims();
  animation_.reset();
  drawnBy_ = nullptr;
  launched_ = false;
}

}  // namespace vantrel
