#pragma once

#include <string>

#include "engine/display/display_object.hpp"

namespace engine {
class App;
}

namespace vantrel {

class Log;

// Draws object alone with the app's renderer and saves it as a PNG under name in
// its temporary folder. False (with a log line under tag) when the capture or the
// write failed.
bool captureToTemporary(engine::App& app, Log& log, const engine::DisplayObject& object, const std::string& name,
                        const std::string& tag);

}  // namespace vantrel
