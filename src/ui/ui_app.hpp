#pragma once

#include "engine/app.hpp"

namespace vantrel {

// The engine app of the installed services (display, transitions, input).
// Building display objects without one is a programming error (throws).
engine::App& uiApp();

}  // namespace vantrel
