/*
 * A button built as a group of parts: an invisible hit area, an optional picture or drawn shape,
 * an optional second picture for the pressed look, and a label. Creation inserts the group into
 * its parent, builds the parts, then listens for touches. One touch is tracked from "began" until
 * it ends or is cancelled, and pressed_ follows whether that finger is over the button. Setters
 * store their values in options_ and then run the layout or repaint, so options_ stays the source
 * for both.
 */
#include "engine/widgets/push_button.hpp"

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/input/touch_input.hpp"

namespace engine {

namespace {

void paint(DisplayObject& object, Color fill, Color stroke) {
  object.fill = fill;
  object.stroke = stroke;
}

}  // namespace

PushButton::PushButton(const WidgetContext& context, const PushButtonOptions& options)
    : display_(context.display), input_(context.input), options_(options) {
  enabled_ = options.isEnabled;
  name = options.name;
  x = options.x;
  y = options.y;
  anchorX = options.anchorX;
  anchorY = options.anchorY;
}

std::shared_ptr<PushButton> PushButton::create(const WidgetContext& context, Group* parent,
                                               const PushButtonOptions& options) {
  std::shared_ptr<PushButton> button(new PushButton(context, options));
  (parent ? *parent : context.display.stage()).insert(button);
  button->build();
  return button;
}

void PushButton::build() {
  Display& display = display_;
  // Only the missing side is taken from the picture: a width of 0 and a height of 40 with a 200x80
  // picture give 200x40. With no picture the missing sides become 100 and 40. This has to be
  // settled before any part is made, as all of them use the size.
  if (options_.width <= 0 || options_.height <= 0) {
    const auto picture =
        options_.defaultFile.empty() ? nullptr : display.loadBitmap(options_.defaultFile, options_.folder);
    if (options_.width <= 0) options_.width = picture ? picture->width() : 100;
    if (options_.height <= 0) options_.height = picture ? picture->height() : 40;
  }
  // Touches anywhere on the button count, also where its pictures are transparent.
  hitArea_ = display.newRect(this, 0, 0, options_.width, options_.height);
  hitArea_->isVisible = false;
  hitArea_->isHitTestable = true;

  if (!options_.textOnly) {
    if (!options_.defaultFile.empty()) {
      normal_ = display.newImageRect(this, options_.defaultFile, options_.folder, options_.width, options_.height);
      if (!options_.overFile.empty()) {
        over_ = display.newImageRect(this, options_.overFile, options_.folder, options_.width, options_.height);
        if (over_) over_->isVisible = false;
      }
    } else if (options_.cornerRadius > 0) {
      normal_ = display.newRoundedRect(this, 0, 0, options_.width, options_.height, options_.cornerRadius);
    } else {
      normal_ = display.newRect(this, 0, 0, options_.width, options_.height);
    }
    // Only drawn shapes get a stroke; a picture keeps its own look.
    if (normal_ && options_.defaultFile.empty()) normal_->strokeWidth = options_.strokeWidth;
  }
  TextOptions text;
  text.text = options_.label;
  text.font = options_.font;
  text.fontSize = options_.fontSize;
  label_ = display.newText(this, text, 0, 0);

  addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
  showOver(false);
  layout();
}

void PushButton::layout() {
  const double w = options_.width, h = options_.height;
  // Children sit around the anchor point, which is this group's origin.
  const double cx = (0.5 - anchorX) * w, cy = (0.5 - anchorY) * h;
  for (const auto& part : {hitArea_, normal_, over_}) {
    if (!part) continue;
    part->anchorX = part->anchorY = 0.5;
    part->x = cx;
    part->y = cy;
    part->setWidth(w);
    part->setHeight(h);
  }
  if (label_) {
    const std::string& align = options_.labelAlign;
    // The label is anchored on the side it is aligned to, so a longer text grows away from that
    // edge. With anchorX 0, width 100 and no offset, "left" starts at 0 and "right" ends at 100.
    label_->anchorX = align == "left" ? 0 : align == "right" ? 1 : 0.5;
    label_->anchorY = 0.5;
    label_->x = (align == "left" ? cx - w / 2 : align == "right" ? cx + w / 2 : cx) + options_.labelXOffset;
    label_->y = cy + options_.labelYOffset;
  }
}

// With two pictures the look changes by swapping which one is visible, and a drawn shape is
// recoloured. A single picture stays as it is, leaving the label colour as the only sign of a
// press.
void PushButton::showOver(bool over) {
  if (over_ && normal_) {
    normal_->isVisible = !over;
    over_->isVisible = over;
  } else if (normal_ && options_.defaultFile.empty()) {
    paint(*normal_, over ? options_.fillOver : options_.fillDefault,
          over ? options_.strokeOver : options_.strokeDefault);
  }
  if (label_) label_->fill = over ? options_.labelColorOver : options_.labelColorDefault;
}

const std::string& PushButton::label() const { return label_->text(); }

void PushButton::setLabel(const std::string& text) {
  options_.label = text;
  label_->setText(text);
  layout();
}

// A press already under way is still tracked after disabling, but its release no longer calls
// onRelease, since enabled_ is read again at that point.
void PushButton::setEnabled(bool enabled) { enabled_ = enabled; }

void PushButton::setFillColor(Color normal, Color over) {
  options_.fillDefault = normal;
  options_.fillOver = over;
  // Repainting with pressed_ shows the new colours at once without losing the pressed look in the
  // middle of a touch.
  showOver(pressed_);
}

void PushButton::setStrokeColor(Color normal, Color over) {
  options_.strokeDefault = normal;
  options_.strokeOver = over;
  showOver(pressed_);
}

void PushButton::setAnchor(double ax, double ay) {
  anchorX = ax;
  anchorY = ay;
  layout();
}

void PushButton::setWidth(double w) {
  options_.width = w;
  layout();
}

void PushButton::setHeight(double h) {
  options_.height = h;
  layout();
}

bool PushButton::setProperty(const std::string& key, double value) {
  if (!Group::setProperty(key, value)) return false;
  // The anchor moves the parts and not the group's origin, so a change made through a property
  // needs a new layout just as setAnchor does.
  if (key == "anchorX" || key == "anchorY") layout();
  return true;
}

bool PushButton::inside(const TouchEvent& event) const {
  if (!hitArea_ || !onStage()) return false;
  // Testing in the hit area's own coordinates keeps the answer right when the button or a parent
  // is moved, scaled or rotated.
  const Point local = hitArea_->contentToLocal({event.x, event.y});
  return hitArea_->localBounds().contains(local);
}

bool PushButton::onTouch(const TouchEvent& touch) {
  // Listeners may remove the button: keep it alive to the end of this event.
  const auto keep = shared_from_this();
  TouchEvent event = touch;
  event.target = this;
  const auto tell = [&] { return options_.onEvent ? options_.onEvent(event) : false; };

  if (event.phase == "began") {
    // A disabled button still reports the touch as handled, but tracks nothing and calls no
    // listener.
    if (!enabled_) return true;
    tracking_ = true;
    touchId_ = event.id;
    pressed_ = true;
    // Focus keeps this finger's later events coming here even when it slides off the button, which
    // the tracking below depends on.
    input_.setFocus(this, event.id);
    showOver(true);
    tell();
    // onEvent may have handed the touch away, and the "cancelled" that causes clears tracking_
    // from inside that call. onPress is then skipped.
    if (tracking_ && options_.onPress) options_.onPress(event);
    return true;
  }
  if (!tracking_ || event.id != touchId_) return true;

  if (event.phase == "moved") {
    pressed_ = inside(event);
    showOver(pressed_);
    tell();  // may hand the touch away; the "cancelled" that follows resets us
    return true;
  }
  // Decided before the state is reset and the listeners run. Only "ended" over an enabled button
  // counts, so a cancelled touch or a finger lifted outside never calls onRelease.
  const bool released = event.phase == "ended" && inside(event) && enabled_;
  tracking_ = false;
  pressed_ = false;
  // Another object may hold the focus by now, such as a scroll view that took over the drag, and
  // its focus must not be cleared.
  if (input_.focus(event.id) == this) input_.setFocus(nullptr, event.id);
  showOver(false);
  tell();
  if (released && options_.onRelease) options_.onRelease(event);
  return true;
}

}  // namespace engine
