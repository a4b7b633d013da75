#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/easing.hpp"
#include "engine/display/display_object.hpp"
#include "engine/widgets/widget_context.hpp"

namespace engine {

class Rect;
class ScrollView;

// phase "began", "moved", "ended" for the finger; "" while the content glides
// on (momentum), with the direction it moves ("up", "down", "left", "right").
// limitReached marks the momentum event where the content hit an edge.
struct ScrollEvent {
  std::string phase;
  std::string direction;
  bool limitReached = false;
  TouchEvent touch;  // the finger's event, for the touch phases
  ScrollView* target = nullptr;
};

struct ScrollViewOptions {
  std::string name;
  double x = 0, y = 0;  // where the anchor point lies
  double width = 320, height = 480;
  double anchorX = 0.5, anchorY = 0.5;
  // 0: measured from the content.
  double scrollWidth = 0, scrollHeight = 0;
  double topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
  bool horizontalScrollDisabled = false;
  bool verticalScrollDisabled = false;
  bool isLocked = false;  // both axes
  bool isBounceEnabled = true;
  bool hideBackground = false;
  Color backgroundColor{1, 1, 1, 1};
  bool hideScrollBar = false;
  // Fraction of speed kept per 60 Hz frame while gliding.
  double friction = 0.972;
  // Content units per ms.
  double maxVelocity = 2;
  // Every scroll event; it may hand the touch on (takeFocus of an enclosing
  // group) from a "moved" event. What it returns is not used.
  std::function<void(const ScrollEvent&)> listener;
};

// A clipped viewport over a content group that follows drags, glides on with
// momentum and springs back when pulled past an edge, all on the loop's clock.
// Content position: the content group's offset from the viewport's top-left;
// at rest it lies between (leftPadding, topPadding) and the far limits.
class ScrollView : public Group {
 public:
  using DisplayObject::setProperty;
  static std::shared_ptr<ScrollView> create(const WidgetContext& context, Group* parent,
                                            const ScrollViewOptions& options);

  // Put the scrolled objects here. Its takeFocus hands a live touch to the
  // scroll view (a button inside gives up a drag this way).
  Group& content() { return *content_; }
  const std::shared_ptr<Group>& contentPtr() const { return content_; }

  Point contentPosition() const { return {content_->x, content_->y}; }
  // Nothing given keeps that axis. time 0 moves at once; onComplete always
  // comes on a later turn. Stops any glide.
  void scrollToPosition(std::optional<double> x, std::optional<double> y, double timeMs = 400,
                        EasingFunction ease = easing::outQuad, std::function<void()> onComplete = {});
  void scrollToTop(double timeMs = 400, std::function<void()> onComplete = {});
  void scrollToBottom(double timeMs = 400, std::function<void()> onComplete = {});

  void setScrollWidth(double w);
  void setScrollHeight(double h);
  double scrollWidth() const;
  double scrollHeight() const;

  // Paddings change the limits only; the content stays where it is.
  void setTopPadding(double v) { options_.topPadding = v; }
  void setBottomPadding(double v) { options_.bottomPadding = v; }
  void setLeftPadding(double v) { options_.leftPadding = v; }
  void setRightPadding(double v) { options_.rightPadding = v; }
  double topPadding() const { return options_.topPadding; }
  double bottomPadding() const { return options_.bottomPadding; }

  // axis "vertical", "horizontal" or "" for both. A locked axis does not move
  // under the finger; scroll events still go out.
  void setIsLocked(bool locked, const std::string& axis = "");
  bool isLocked(const std::string& axis) const;

  void setListener(std::function<void(const ScrollEvent&)> listener) { options_.listener = std::move(listener); }
  // True while a finger drags, the content glides or it springs back.
  bool isMoving() const;
  double viewWidth() const { return options_.width; }
  double viewHeight() const { return options_.height; }

  bool setProperty(const std::string& key, double value) override;
  double width() const override { return options_.width; }
  double height() const override { return options_.height; }

  const ScrollViewOptions& options() const { return options_; }

 protected:
  ScrollView(const WidgetContext& context, const ScrollViewOptions& options);
  void build();
  // Called after every change of the content position.
  virtual void contentMoved() {}
  const WidgetContext& context() const { return context_; }

 private:
  struct Axis {
    double velocity = 0;     // units per ms while gliding
    bool springing = false;  // easing back inside the limits
    double springFrom = 0, springStart = 0;
  };
  struct Sample {
    double time, x, y;
  };
  struct ScrollTo {
    double fromX, fromY, toX, toY, start, time;
    EasingFunction ease;
    std::function<void()> onComplete;
  };

  void layout();
  // Lays the viewport out again when its anchor was set directly since the last
  // layout (as a builder does once the view exists), before the frame is drawn.
  void followAnchor();
  bool onTouch(const TouchEvent& event);
  void tell(ScrollEvent event);
  void setPosition(double px, double py);
  // Limits of one axis: the rest position nearest the start, and the far one.
  double minX() const;
  double maxX() const { return options_.leftPadding; }
  double minY() const;
  double maxY() const { return options_.topPadding; }
  bool axisLocked(bool vertical) const;
  void startMotion();
  bool step(double now);
  bool stepAxis(bool vertical, double dt, double now, bool& hitLimit);
  void stopMotion();
  void showScrollBar(bool visible);

  WidgetContext context_;
  ScrollViewOptions options_;
  std::shared_ptr<Group> frame_;  // the viewport, clipped
  std::shared_ptr<Rect> background_;
  std::shared_ptr<Group> content_;
  std::shared_ptr<Rect> scrollBar_;
  bool lockedX_ = false, lockedY_ = false;
  double laidAnchorX_ = 0.5, laidAnchorY_ = 0.5;  // the anchor of the last layout

  bool dragging_ = false;
  int touchId_ = 0;
  double touchX_ = 0, touchY_ = 0, startX_ = 0, startY_ = 0;
  std::vector<Sample> samples_;
  Axis ax_, ay_;
  std::optional<ScrollTo> scrollTo_;
  bool ticking_ = false;
  double lastTick_ = 0;
  bool limitTold_ = false;
};

}  // namespace engine
