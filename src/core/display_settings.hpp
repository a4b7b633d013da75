#pragma once

#include "engine/display/device.hpp"

namespace vantrel {

// The screen settings the engine applies before the game starts, chosen by
// the first device class that matches the model text and pixel size.
engine::DisplaySettings applicationSettings(const engine::DeviceProfile& device);

}  // namespace vantrel
