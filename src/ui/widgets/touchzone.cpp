/*
 * Builds rectangles that take taps, either bare through createTouchZone or wrapped in a Touchzone.
 * The wrapper's tap listener logs the tap, then calls click(), which applies the debounce and runs
 * the handler. The listener answers true even when click() drops the tap or the widget is gone.
 */
#include "ui/widgets/touchzone.hpp"

#include <random>

#include "core/log.hpp"
#include "engine/app.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

double num(const Value& options, const char* key, double fallback) {
  const Value& v = field(options, key);
  return v.is_number() ? v.get<double>() : fallback;
}

}  // namespace

ZoneArea areaOf(const engine::DisplayObject& object) { return {object.x, object.y, object.width(), object.height()}; }

std::shared_ptr<engine::Rect> createTouchZone(engine::Display& display, const ZoneArea& area, engine::Group* group,
                                              const Value& options,
                                              std::function<bool(const engine::TapEvent&)> listener,
                                              bool debugVisible) {
  // The scales multiply and the offsets are added unscaled: width 100 with scale 1.5 and xScale 2
  // gives 300, and x 50 with offsetX 10 gives 60 whatever the scale.
  const double scale = num(options, "scale", 1);
  const double w = area.width * scale * num(options, "xScale", 1);
  const double h = area.height * scale * num(options, "yScale", 1);
  auto zone = display.newRect(group, area.x + num(options, "offsetX", 0), area.y + num(options, "offsetY", 0), w, h);
  // Set apart from isVisible, so that the zone takes taps while it is not drawn.
  zone->isHitTestable = true;
  zone->isVisible = debugVisible || presentAndNotFalse(options, "isVisible");
  if (debugVisible) zone->setFillColor(1, 0, 0, 0.5);
  if (listener) zone->addTapListener(std::move(listener));
  return zone;
}

std::shared_ptr<Touchzone> Touchzone::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  std::shared_ptr<Touchzone> self(new Touchzone(ui.app.loop()));
  self->frame_ = frame.is_object() ? frame : Value::object();
  const Value& f = self->frame_;
  const ZoneArea area{widgetValues::number(f, "x").value_or(0), widgetValues::number(f, "y").value_or(0),
                      widgetValues::number(f, "w").value_or(0), widgetValues::number(f, "h").value_or(0)};
  const bool debug = presentAndNotFalse(ui.config, "showTouchzones");
  std::weak_ptr<Touchzone> weak = self;
  Value options = Value::object();
  // Copies just the keys the frame has, leaving the others to the defaults in createTouchZone. The
  // frame's isVisible is not passed on.
  for (const char* key : {"scale", "xScale", "yScale", "offsetX", "offsetY"}) {
    if (f.contains(key)) options[key] = f[key];
  }
  auto rect = createTouchZone(
      ui.app.display(), area, parent, options,
      [weak, &log = ui.log](const engine::TapEvent&) {
        log.write("TOUCHZONE", "Tap", 1);
        if (auto s = weak.lock()) s->click();
        return true;
      },
      debug);
  if (debug) {
    // Replaces the red set by createTouchZone with one of two tints.
    std::bernoulli_distribution pick(0.5);
    if (pick(ui.random))
      rect->setFillColor(0.5, 1, 1);
    else
      rect->setFillColor(1, 0.5, 0.5);
    rect->alpha = 0.5;
  }
  if (presentAndNotFalse(f, "blockClicks")) {
    rect->addTouchListener([&log = ui.log](const engine::TouchEvent&) {
      log.write("TOUCHZONE", "Touch", 1);
      return true;
    });
  }
  self->rect_ = rect;
  // Creation counts as a click: a zone made at 1000 drops a tap at 1150 and accepts one at 1200.
  self->lastClick_ = ui.app.loop().now();
  return self;
}

void Touchzone::click() {
  const double now = loop_.now();
  // A dropped tap leaves lastClick_ alone, so steady fast tapping still gets through every 200 ms
  // or so.
  if (now - lastClick_ < kDebounceMs) return;
  lastClick_ = now;
  if (clickCallback_) {
    // Runs a copy, so the handler may call onClick to replace itself.
    EventHandler handler = clickCallback_;
    handler(UiEvent{});
  }
}

void Touchzone::destroy() {
  if (auto* r = rect_.get()) r->removeSelf();
}

}  // namespace vantrel
