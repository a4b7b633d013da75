#pragma once

#include <string>

#include "engine/display/display_object.hpp"

namespace vantrel {

// Draws object alone and saves it as a PNG under name in the temporary folder.
// False (with a log line under tag) when the capture or the write failed.
bool captureToTemporary(const engine::DisplayObject& object, const std::string& name, const std::string& tag);

}  // namespace vantrel
