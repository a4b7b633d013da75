#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/anim/transitions.hpp"
#include "engine/display/display.hpp"
#include "engine/display/display_object.hpp"

namespace vantrel {

class Log;

// Nine-slice pictures: corners keep their size, edges stretch along their
// length, the centre both ways. The group's children 1 to 9 are the pieces,
// row by row from the top left.
namespace sliceImage {

// description: imageName, left, right, top, bottom, defaultSize {w,h}, newSize {w,h},
// anchorX, anchorY (0.5 each by default). Null when the picture cannot be loaded.
std::shared_ptr<engine::Group> newImage(engine::Display& display, Log& log, const Value& description);

// Resizes along one edge with the opposite edge fixed: size is the new total
// height for "top" and "bottom", the new total width for "right" and any other
// text (the left edge moves). time in ms; onComplete once the move is done.
void changeSize(engine::Transitions& transitions, engine::Group& pieces, double size, double time = 0,
                const std::string& direction = "top", std::function<void()> onComplete = {});

}  // namespace sliceImage

}  // namespace vantrel
