#pragma once

namespace vantrel {

struct Services;

// Makes the rating prompt known to the popup manager under its class name, each one
// handed the settings store, the device's store dialogs and the player of the set.
void registerRatePopup(Services& s);

}  // namespace vantrel
