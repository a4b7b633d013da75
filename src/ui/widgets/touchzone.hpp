#pragma once

#include <functional>
#include <memory>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "ui/widgets/widget.hpp"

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

// An invisible tap area that drops taps closer than 200 ms to the last
// accepted one, or to its own creation.
class Touchzone : public Widget, public std::enable_shared_from_this<Touchzone> {
 public:
  static constexpr double kDebounceMs = 200;

  static std::shared_ptr<Touchzone> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return rect_.get(); }
  std::string type() const override { return "touchzone"; }
  void onClick(EventHandler handler) override { clickCallback_ = std::move(handler); }
  bool hasDestroy() const override { return true; }
  void destroy() override;

  void click();
  double lastClick() const { return lastClick_; }

 private:
  explicit Touchzone(const engine::Loop& loop) : loop_(loop) {}

  const engine::Loop& loop_;
  Value frame_;
  engine::Handle<engine::Rect> rect_;
  double lastClick_ = 0;
  EventHandler clickCallback_;
};

}  // namespace vantrel
