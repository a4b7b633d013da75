#pragma once

#include <functional>
#include <memory>

#include "core/value.hpp"
#include "engine/display/display.hpp"
#include "engine/display/display_object.hpp"
#include "engine/display/shapes.hpp"

namespace vantrel {

// What a touch zone covers: the centre and the size.
struct ZoneArea {
  double x = 0, y = 0, width = 0, height = 0;
};
ZoneArea areaOf(const engine::DisplayObject& object);

// An invisible, touchable rectangle over an area. options: scale, xScale,
// yScale, offsetX, offsetY, isVisible. The listener's answer decides whether
// the tap goes on beneath. Drawn red at half alpha when debugVisible.
std::shared_ptr<engine::Rect> createTouchZone(engine::Display& display, const ZoneArea& area, engine::Group* group,
                                              const Value& options,
                                              std::function<bool(const engine::TapEvent&)> listener,
                                              bool debugVisible = false);

// Four black bars just outside the content area that swallow every touch
// there; a second call replaces the first set. Brought to the front.
std::shared_ptr<engine::Group> blackBorders(engine::Display& display);

}  // namespace vantrel
