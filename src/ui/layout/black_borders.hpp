#pragma once

#include <memory>

#include "engine/display/display.hpp"

namespace vantrel {

// Four black bars just outside the content area that swallow every touch
// there; a second call replaces the first set. Brought to the front.
std::shared_ptr<engine::Group> blackBorders(engine::Display& display);

}  // namespace vantrel
