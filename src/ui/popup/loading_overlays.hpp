#pragma once

#include <memory>

#include "engine/core/loop.hpp"

namespace vantrel {

class Animation;
class LoadingPopup;

// What the loading overlays of one popup manager share: the overlay shown last,
// and the one loading animation they all draw, driven by one per-frame listener
// that lives as long as any overlay does.
class LoadingOverlays {
 public:
  explicit LoadingOverlays(engine::Loop& loop);
  ~LoadingOverlays();
  LoadingOverlays(const LoadingOverlays&) = delete;
  LoadingOverlays& operator=(const LoadingOverlays&) = delete;

  // Hides the overlay shown last, when there is one.
  void closeCurrent();
  LoadingPopup* current() const { return current_; }
  // The shared animation (none while no overlay is up), and whether its last
  // launch drew anything.
  Animation* animation() const { return animation_.get(); }
  bool launched() const { return launched_; }

 private:
  friend class LoadingPopup;

  void added();
  void removed(const LoadingPopup* overlay);
  void shown(LoadingPopup* overlay) { current_ = overlay; }
  // Drops the animation and its drawing.
  void forget();

  engine::Loop& loop_;
  engine::ListenerId listener_ = 0;
  int overlays_ = 0;
  LoadingPopup* current_ = nullptr;
  std::unique_ptr<Animation> animation_;
  const LoadingPopup* drawnBy_ = nullptr;  // the overlay whose layout it draws into
  bool launched_ = false;
};

}  // namespace vantrel
