#pragma once

#include <functional>
#include <string>

#include "ui/popup/popup.hpp"

namespace engine {
class Native;
}

namespace vantrel {

class LocalStorage;

// The rating prompt: later, never or rate. Never and rate store hasRated at once
// (rate also opens the store's rating dialog), so the prompt is not offered again;
// every way out answers the opener. The data's `layout` names the row of choices
// ("rate_later_solo_layout": later and rate; "rate_later_double_layout": never too).
class RatePopup : public Popup {
 public:
  static constexpr const char* kSoloLayout = "rate_later_solo_layout";
  static constexpr const char* kDoubleLayout = "rate_later_double_layout";
  // The invisible zone around the close button is this many times its size.
  static constexpr double kCloseZoneScale = 4;

  struct Services {
    LocalStorage* settings = nullptr;  // hasRated; none: nothing is stored
    engine::Native* native = nullptr;  // the store's rating dialog; none: not opened
    // Marks the player as having seen the prompt (rateSeenOnce, lastSeenRate 0).
    std::function<void()> markSeen;
  };

  RatePopup(const PopupContext& context, Services services);
  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;

 private:
  void rated(bool openStore);
  void addCloseZone();

  Services services_;
};

}  // namespace vantrel
