/*
 * Shows a window onto content that can be dragged, thrown and scrolled by call. A clipped frame
 * holds the background, the content group and the scroll bar, and scrolling means moving the
 * content group, whose position falls as the view goes right or down. A drag sets that position
 * directly and measures the finger's speed; on release, per-frame steps carry on with a glide, a
 * timed scroll or a spring back to the edge. Each of these goes through setPosition, which keeps
 * the scroll bar in line, and a new touch or scroll call stops the motion before it.
 */
#include "engine/widgets/scroll_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/input/touch_input.hpp"
#include "widget_support.hpp"

namespace engine {

namespace {

// Speed below which a glide ends (units per ms).
constexpr double kRestSpeed = 0.01;
// Past an edge the glide loses this share of its speed every frame.
constexpr double kOverscrollKeep = 0.5;
// How long content past an edge takes to come back to it, whatever the distance.
constexpr double kSpringMs = 400;
// Only the finger's last moves count for the release speed.
constexpr double kVelocityWindowMs = 100;

// If lo were above hi, lo would win. The callers avoid that: the lower scroll limit is capped at
// the upper one, and the speed cap is made non-negative.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

ScrollView::ScrollView(const WidgetContext& context, const ScrollViewOptions& options)
    : context_(context), options_(options) {
  name = options.name;
  x = options.x;
  y = options.y;
  anchorX = options.anchorX;
  anchorY = options.anchorY;
  lockedX_ = options.horizontalScrollDisabled || options.isLocked;
  lockedY_ = options.verticalScrollDisabled || options.isLocked;
}

std::shared_ptr<ScrollView> ScrollView::create(const WidgetContext& context, Group* parent,
                                               const ScrollViewOptions& options) {
  std::shared_ptr<ScrollView> view(new ScrollView(context, options));
  (parent ? *parent : context.display.stage()).insert(view);
  view->build();
  return view;
}

void ScrollView::build() {
  Display& display = context_.display;
  frame_ = display.newGroup(this);
  background_ = display.newRect(frame_.get(), 0, 0, options_.width, options_.height);
  background_->anchorX = background_->anchorY = 0;
  background_->fill = options_.backgroundColor;
  background_->isVisible = !options_.hideBackground;
  background_->isHitTestable = true;  // empty parts of the view take drags too
  content_ = display.newGroup(frame_.get());
  content_->name = options_.name.empty() ? "" : options_.name + ".content";
  content_->x = options_.leftPadding;
  content_->y = options_.topPadding;
  scrollBar_ = display.newRoundedRect(frame_.get(), 0, 0, 4, 20, 2);
  scrollBar_->anchorX = 1;
  scrollBar_->anchorY = 0;
  scrollBar_->fill = {0.3, 0.3, 0.3, 0.6};
  scrollBar_->isVisible = false;

  // The view itself stores this function, so a strong pointer here would keep the view alive
  // forever.
  const auto focus = [weak = widgets::weakOf(*this)](const TouchEvent& event) {
    if (auto self = widgets::liveOrNull(weak)) self->context_.input.takeFocus(*self, event);
  };
  content_->takeFocus = focus;
  takeFocus = focus;
  addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
  layout();
  // anchorX and anchorY can also be assigned directly, without going through setProperty, so they
  // are compared every frame with the values last laid out. Returning true keeps the callback
  // running.
  widgets::runEachFrame<ScrollView>(context_.loop, *this, [](ScrollView& self, const FrameEvent&) {
    self.followAnchor();
    return true;
  });
}

void ScrollView::followAnchor() {
  if (anchorX != laidAnchorX_ || anchorY != laidAnchorY_) layout();
}

void ScrollView::layout() {
  const double w = options_.width, h = options_.height;
  laidAnchorX_ = anchorX;
  laidAnchorY_ = anchorY;
  // The frame is shifted so that the group's origin lies on the anchor point: with a width of 300
  // and an anchorX of 0.5, the frame starts at -150.
  frame_->x = -anchorX * w;
  frame_->y = -anchorY * h;
  frame_->clip = Bounds{0, 0, w, h};
  background_->setWidth(w);
  background_->setHeight(h);
  scrollBar_->x = w - 1;
}

bool ScrollView::setProperty(const std::string& key, double value) {
  // Width and height change the visible window and are handled before Group sees them. The content
  // keeps its size and position.
  if (key == "width" || key == "height") {
    (key == "width" ? options_.width : options_.height) = value;
    layout();
    return true;
  }
  if (!Group::setProperty(key, value)) return false;
  if (key == "anchorX" || key == "anchorY") layout();
  return true;
}

double ScrollView::scrollWidth() const {
  if (options_.scrollWidth > 0) return options_.scrollWidth;
  // The size runs from the content's origin to its right edge, not from its leftmost child:
  // children spanning 20 to 200 give 200. Content lying wholly left of the origin gives 0.
  return std::max(0.0, content_->localBounds().xMax);
}

double ScrollView::scrollHeight() const {
  if (options_.scrollHeight > 0) return options_.scrollHeight;
  return std::max(0.0, content_->localBounds().yMax);
}

void ScrollView::setScrollWidth(double w) { options_.scrollWidth = w; }
void ScrollView::setScrollHeight(double h) { options_.scrollHeight = h; }

// The leftmost rest position, where the content's right end meets the padding. A 320 wide view
// with a right padding of 10 and 1000 of content gives -690. Content narrower than the view would
// give a value above maxX(), so the result is capped there and both limits become the same point.
double ScrollView::minX() const { return std::min(maxX(), options_.width - options_.rightPadding - scrollWidth()); }

double ScrollView::minY() const { return std::min(maxY(), options_.height - options_.bottomPadding - scrollHeight()); }

// An empty axis means both. Motion under way on an axis locked here is dropped at its next step.
void ScrollView::setIsLocked(bool locked, const std::string& axis) {
  if (axis.empty() || axis == "horizontal") lockedX_ = locked;
  if (axis.empty() || axis == "vertical") lockedY_ = locked;
}

bool ScrollView::isLocked(const std::string& axis) const {
  if (axis == "horizontal") return lockedX_;
  if (axis == "vertical") return lockedY_;
  // With no axis named, the view counts as locked only when neither direction can scroll.
  return lockedX_ && lockedY_;
}

bool ScrollView::axisLocked(bool vertical) const { return vertical ? lockedY_ : lockedX_; }

bool ScrollView::isMoving() const {
  return dragging_ || scrollTo_ || ax_.velocity != 0 || ay_.velocity != 0 || ax_.springing || ay_.springing;
}

void ScrollView::tell(ScrollEvent event) {
  event.target = this;
  if (options_.listener) options_.listener(event);
}

void ScrollView::setPosition(double px, double py) {
  content_->x = px;
  content_->y = py;
  const double total = scrollHeight() + options_.topPadding + options_.bottomPadding;
  if (!options_.hideScrollBar && total > options_.height) {
    const double h = options_.height;
    // The bar takes the share of the view that the view takes of the whole: a height of 400 over a
    // total of 1600 gives a bar of 100. The minimum of 12 keeps it visible for very long content.
    const double barHeight = std::max(12.0, h * h / total);
    const double travel = maxY() - minY();
    // The share is 0 at the top and 1 at the bottom, and clamping keeps the bar inside the view
    // while the content is pulled past an edge. In the example above the bar's y runs from 0 to
    // 300.
    const double share = travel > 0 ? clampTo((maxY() - py) / travel, 0, 1) : 0;
    scrollBar_->setHeight(barHeight);
    scrollBar_->y = share * (h - barHeight);
  }
  contentMoved();
}

void ScrollView::showScrollBar(bool visible) {
  const double total = scrollHeight() + options_.topPadding + options_.bottomPadding;
  scrollBar_->isVisible = visible && !options_.hideScrollBar && total > options_.height;
}

// A timed scroll that is stopped here loses its onComplete without a call.
void ScrollView::stopMotion() {
  ax_ = {};
  ay_ = {};
  scrollTo_.reset();
}

bool ScrollView::onTouch(const TouchEvent& touch) {
  const auto keep = shared_from_this();
  const double now = context_.loop.now();
  ScrollEvent event;
  event.phase = touch.phase;
  event.touch = touch;
  event.touch.target = this;

  if (touch.phase == "began") {
    // Touching the view catches moving content, and the drag starts from wherever it was caught.
    stopMotion();
    dragging_ = true;
    touchId_ = touch.id;
    // From where the finger is now: a touch handed over mid-drag must not jump.
    touchX_ = touch.x;
    touchY_ = touch.y;
    startX_ = content_->x;
    startY_ = content_->y;
    samples_ = {{now, touch.x, touch.y}};
    limitTold_ = false;
    context_.input.setFocus(this, touch.id);
    showScrollBar(true);
    tell(event);
    return true;
  }
  if (!dragging_ || touch.id != touchId_) return true;

  if (touch.phase == "moved") {
    // Past a limit the content follows at half the finger's distance: with hi at 0, a start of 0
    // and a drag of 60, it moves to 30. Without bounce it stops at the limit.
    const auto follow = [&](double start, double delta, double lo, double hi, bool locked) {
      if (locked) return start;
      const double wanted = start + delta;
      if (wanted > hi) return options_.isBounceEnabled ? hi + (wanted - hi) / 2 : hi;
      if (wanted < lo) return options_.isBounceEnabled ? lo + (wanted - lo) / 2 : lo;
      return wanted;
    };
    // The rest limits are measured from where the drag started, so content
    // pulled past an edge before this drag is not thrown back under the finger.
    const double px =
        follow(startX_, touch.x - touchX_, std::min(minX(), startX_), std::max(maxX(), startX_), lockedX_);
    const double py =
        follow(startY_, touch.y - touchY_, std::min(minY(), startY_), std::max(maxY(), startY_), lockedY_);
    setPosition(px, py);
    // Samples older than the window are dropped from the front, but two always remain so that a
    // slow series of moves still leaves a distance to measure.
    samples_.push_back({now, touch.x, touch.y});
    while (samples_.size() > 2 && now - samples_.front().time > kVelocityWindowMs) samples_.erase(samples_.begin());
    tell(event);  // may hand the touch away: the "cancelled" that follows ends the drag
    return true;
  }

  // "ended" or "cancelled"
  dragging_ = false;
  if (context_.input.focus(touch.id) == this) context_.input.setFocus(nullptr, touch.id);
  double vx = 0, vy = 0;
  if (touch.phase == "ended" && !samples_.empty()) {
    const Sample& first = samples_.front();
    // The speed is the average since the oldest kept sample: 120 units in 80 ms is 1.5 units per
    // ms. A dt of 0, when the touch ends at the time of its only sample, would divide by zero.
    const double dt = now - first.time;
    // A finger that stopped before lifting throws nothing.
    if (dt > 0 && now - samples_.back().time <= kVelocityWindowMs) {
      vx = (touch.x - first.x) / dt;
      vy = (touch.y - first.y) / dt;
    }
  }
  const double cap = std::abs(options_.maxVelocity);
  ax_.velocity = lockedX_ ? 0 : clampTo(vx, -cap, cap);
  ay_.velocity = lockedY_ ? 0 : clampTo(vy, -cap, cap);
  if (std::abs(ax_.velocity) < kRestSpeed) ax_.velocity = 0;
  if (std::abs(ay_.velocity) < kRestSpeed) ay_.velocity = 0;
  samples_.clear();
  tell(event);
  // Motion starts even with no speed, because the steps are also what springs back content left
  // past an edge and hides the scroll bar.
  startMotion();
  return true;
}

void ScrollView::scrollToPosition(std::optional<double> px, std::optional<double> py, double timeMs,
                                  EasingFunction ease, std::function<void()> onComplete) {
  stopMotion();
  // An axis given no value keeps its current position.
  const double toX = px.value_or(content_->x), toY = py.value_or(content_->y);
  if (timeMs <= 0) {
    setPosition(toX, toY);
    if (onComplete) {
      // Posted to the loop and not called here, so the caller gets control back first as it does
      // with a timed scroll. If the view is gone by then, the callback is dropped.
      context_.loop.post([weak = widgets::weakOf(*this), onComplete = std::move(onComplete)] {
        if (widgets::liveOrNull(weak)) onComplete();
      });
    }
    startMotion();  // springs back if that position lies past an edge
    return;
  }
  scrollTo_ =
      ScrollTo{content_->x,          content_->y, toX, toY, context_.loop.now(), timeMs, ease ? ease : easing::linear,
               std::move(onComplete)};
  startMotion();
}

void ScrollView::scrollToTop(double timeMs, std::function<void()> onComplete) {
  // The top is the largest y, since the content moves up as the view scrolls down.
  scrollToPosition(std::nullopt, maxY(), timeMs, easing::outQuad, std::move(onComplete));
}

void ScrollView::scrollToBottom(double timeMs, std::function<void()> onComplete) {
  scrollToPosition(std::nullopt, minY(), timeMs, easing::outQuad, std::move(onComplete));
}

void ScrollView::startMotion() {
  // Time is counted from now, otherwise the idle time since the last motion would arrive as one
  // huge step.
  lastTick_ = context_.loop.now();
  // A second callback would step the motion twice per frame. A drag started and released between
  // two frames finds the old callback still running and uses it.
  if (ticking_) return;
  ticking_ = true;
  widgets::runEachFrame<ScrollView>(context_.loop, *this, [](ScrollView& self, const FrameEvent& e) {
    if (self.step(e.time)) return true;
    self.ticking_ = false;
    return false;
  });
}

bool ScrollView::step(double now) {
  // The finger owns the position during a drag, so the stepping ends here and the release starts
  // it again.
  if (dragging_) return false;
  const double dt = now - lastTick_;
  lastTick_ = now;

  if (scrollTo_) {
    const ScrollTo& s = *scrollTo_;
    const double t = now - s.start;
    if (t >= s.time) {
      setPosition(s.toX, s.toY);
      // The callback is taken out and the slot emptied before the call, so a scroll started inside
      // it is not wiped afterwards. The isMoving() test below then sees that new scroll and keeps
      // the steps going.
      auto done = std::move(scrollTo_->onComplete);
      scrollTo_.reset();
      if (done) done();  // may start another scroll
    } else {
      setPosition(s.ease(t, s.fromX, s.toX - s.fromX, s.time), s.ease(t, s.fromY, s.toY - s.fromY, s.time));
    }
  } else if (dt > 0) {
    // The direction the content travels, along its faster axis, before this
    // step may bring it to a stop.
    const double vx = ax_.velocity, vy = ay_.velocity;
    bool hitLimit = false;
    stepAxis(false, dt, now, hitLimit);
    stepAxis(true, dt, now, hitLimit);
    // Listeners hear of a glide but not of a spring back, which has no velocity. The limit is
    // reported once and then not again until a new touch begins.
    if (vx != 0 || vy != 0) {
      ScrollEvent event;
      if (std::abs(vy) >= std::abs(vx))
        event.direction = vy < 0 ? "up" : "down";
      else
        event.direction = vx < 0 ? "left" : "right";
      if (hitLimit && !limitTold_) {
        limitTold_ = true;
        event.limitReached = true;
      }
      tell(event);
    }
  }
  if (isMoving()) return true;
  showScrollBar(false);
  return false;
}

bool ScrollView::stepAxis(bool vertical, double dt, double now, bool& hitLimit) {
  Axis& a = vertical ? ay_ : ax_;
  const double lo = vertical ? minY() : minX();
  const double hi = vertical ? maxY() : maxX();
  double p = vertical ? content_->y : content_->x;
  if (axisLocked(vertical)) {
    a = {};
    return false;
  }
  // Slowing is counted in frames of the nominal length, so a late frame slows the glide as much as
  // the frames it replaces: a friction of 0.9 over two frames multiplies the speed by 0.81.
  const double frames = dt / Loop::kFrameMs;
  if (a.springing) {
    // The target is the nearest limit, worked out again at each step, so it follows content that
    // changes size during the spring.
    const double to = clampTo(a.springFrom, lo, hi);
    const double t = now - a.springStart;
    p = t >= kSpringMs ? to : easing::outQuad(t, a.springFrom, to - a.springFrom, kSpringMs);
    if (t >= kSpringMs) a.springing = false;
  } else if (a.velocity != 0) {
    p += a.velocity * dt;
    if (p < lo || p > hi) {
      hitLimit = true;
      if (!options_.isBounceEnabled) {
        p = clampTo(p, lo, hi);
        a.velocity = 0;
      } else {
        a.velocity *= std::pow(kOverscrollKeep, frames);
        // A higher cut-off than for a normal glide makes the turn back come sooner. From a speed
        // of 1, halving each frame gives 0.0625 after four frames and 0.03125 after five, which
        // ends the glide.
        if (std::abs(a.velocity) < 0.05) a.velocity = 0;
      }
    } else {
      a.velocity *= std::pow(options_.friction, frames);
      if (std::abs(a.velocity) < kRestSpeed) a.velocity = 0;
    }
  }
  // Once nothing carries the content, a position beyond a limit starts a spring whose first
  // movement comes with the next step. The margin keeps rounding errors at the limit from starting
  // one. A finished spring sits exactly on its limit and so does not start again.
  if (a.velocity == 0 && !a.springing && (p < lo - 1e-9 || p > hi + 1e-9)) {
    a.springing = true;
    a.springFrom = p;
    a.springStart = now;
  }
  if (vertical)
    setPosition(content_->x, p);
  else
    setPosition(p, content_->y);
  return true;
}

}  // namespace engine
