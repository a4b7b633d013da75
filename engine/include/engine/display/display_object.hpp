#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/signal.hpp"
#include "engine/display/bitmap.hpp"
#include "engine/display/geometry.hpp"

namespace engine {

class Group;
class DisplayObject;
class Mask;

struct TouchEvent {
  std::string phase;  // "began", "moved", "ended", "cancelled"
  double x = 0, y = 0;
  double xStart = 0, yStart = 0;
  int id = 0;
  double time = 0;
  DisplayObject* target = nullptr;  // the object whose listener is being called
};

struct TapEvent {
  double x = 0, y = 0;
  int numTaps = 1;
  DisplayObject* target = nullptr;
};

enum class ObjectKind { Group, Image, Rect, RoundedRect, Circle, Polygon, Line, Text };

// A node of the display tree. Position (x, y) is where the anchor point sits in
// the parent; rotation (degrees, clockwise) and scale turn about that point.
// In local coordinates the anchor point is the origin; groups have no anchor.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  ObjectKind kind() const { return kind_; }

  double x = 0, y = 0;
  double anchorX = 0.5, anchorY = 0.5;
  double xScale = 1, yScale = 1;
  double rotation = 0;
  double alpha = 1;
  bool isVisible = true;
  bool isHitTestable = false;
  std::string name;                                  // found by the test harness and by layouts
  nlohmann::json fields = nlohmann::json::object();  // the game's own fields

  virtual double width() const { return width_; }
  virtual double height() const { return height_; }
  virtual void setWidth(double w) { width_ = w; }
  virtual void setHeight(double h) { height_ = h; }

  Color fill{1, 1, 1, 1};  // a tint on images and texts
  Color stroke{0, 0, 0, 0};
  double strokeWidth = 0;
  void setFillColor(double r, double g, double b, double a = 1) { fill = {r, g, b, a}; }
  void setStrokeColor(double r, double g, double b, double a = 1) { stroke = {r, g, b, a}; }

  // Numeric properties by name: x, y, anchorX, anchorY, xScale, yScale, rotation,
  // alpha, width, height, strokeWidth, maskX, maskY, maskScaleX, maskScaleY,
  // maskRotation, isVisible, isHitTestable and what a subclass adds. Numeric
  // text is accepted; unknown names and non-numbers answer false.
  virtual bool setProperty(const std::string& key, double value);
  bool setProperty(const std::string& key, const nlohmann::json& value);
  virtual std::optional<double> getProperty(const std::string& key) const;

  // Masks: white shows, black hides, outside the mask image hides.
  void setMask(std::shared_ptr<Mask> mask);
  const std::shared_ptr<Mask>& mask() const { return mask_; }
  double maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1, maskRotation = 0;

  Group* parent() const { return parent_; }
  bool isRemoved() const { return removed_; }
  // Leaves the tree; weak handles to it (and to its children) answer gone.
  void removeSelf();
  void toFront();
  void toBack();

  // Local -> parent coordinates.
  Affine transform() const;
  // Local -> content coordinates (through every ancestor).
  Affine contentTransform() const;
  Point localToContent(Point local) const { return contentTransform().apply(local); }
  Point contentToLocal(Point content) const { return contentTransform().inverse().apply(content); }
  // Axis-aligned bounds in content coordinates.
  Bounds contentBounds() const;
  // The drawn area in local coordinates (not for groups: see Group).
  virtual Bounds localBounds() const;
  bool onStage() const;

  // Touch and tap listeners; returning true consumes the event.
  ListenerId addTouchListener(std::function<bool(const TouchEvent&)> fn);
  ListenerId addTapListener(std::function<bool(const TapEvent&)> fn);
  bool removeListener(ListenerId id);
  bool hasTouchListeners() const { return !touch_.empty(); }
  bool hasTapListeners() const { return !tap_.empty(); }
  // Called by the input layer through the loop's guard.
  template <class Invoke>
  bool dispatchTouch(const TouchEvent& e, Invoke&& invoke) {
    return touch_.emit(e, invoke);
  }
  template <class Invoke>
  bool dispatchTap(const TapEvent& e, Invoke&& invoke) {
    return tap_.emit(e, invoke);
  }

 protected:
  explicit DisplayObject(ObjectKind kind) : kind_(kind) {}
  double width_ = 0, height_ = 0;

 private:
  friend class Group;
  void markRemoved();
  ObjectKind kind_;
  Group* parent_ = nullptr;
  bool removed_ = false;
  std::shared_ptr<Mask> mask_;
  Signal<TouchEvent> touch_;
  Signal<TapEvent> tap_;
};

// A weak reference that answers "gone" once its object is removed or freed.
template <class T>
class Handle {
 public:
  Handle() = default;
  template <class U>
  Handle(const std::shared_ptr<U>& object) : weak_(object) {}  // NOLINT: implicit by design
  T* get() const {
    auto strong = weak_.lock();
    if (!strong || strong->isRemoved()) return nullptr;
    return strong.get();
  }
  std::shared_ptr<T> lock() const {
    auto strong = weak_.lock();
    return strong && !strong->isRemoved() ? strong : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }

 private:
  std::weak_ptr<T> weak_;
};

class Group : public DisplayObject {
 public:
  static std::shared_ptr<Group> create() { return std::shared_ptr<Group>(new Group()); }
  // The root of a display; objects under it are on stage.
  static std::shared_ptr<Group> createStage() {
    auto stage = create();
    stage->isStage_ = true;
    return stage;
  }
  bool isStage() const { return isStage_; }

  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
  std::size_t numChildren() const { return children_.size(); }
  // Adds on top (or at index, 0 = bottom); the object leaves its old parent.
  void insert(const std::shared_ptr<DisplayObject>& child);
  void insert(std::size_t index, const std::shared_ptr<DisplayObject>& child);
  std::shared_ptr<DisplayObject> childAt(std::size_t index) const;
  std::optional<std::size_t> indexOf(const DisplayObject* child) const;
  void remove(DisplayObject* child);
  // Depth-first search by name through the subtree.
  std::shared_ptr<DisplayObject> findByName(const std::string& name) const;

  // Width and height are those of the children's bounds unless set.
  double width() const override;
  double height() const override;
  void setWidth(double w) override { explicitWidth_ = w; }
  void setHeight(double h) override { explicitHeight_ = h; }
  // Bounds of the children in this group's coordinates (empty group: 0,0,0,0).
  Bounds localBounds() const override;

  // Children are drawn and hit only inside this rectangle (local coordinates).
  std::optional<Bounds> clip;

  // Hands a live touch to this group, used by scroll views.
  std::function<void(const TouchEvent&)> takeFocus;

 protected:
  Group() : DisplayObject(ObjectKind::Group) { anchorX = anchorY = 0; }

 private:
  friend class DisplayObject;
  void detach(DisplayObject* child);
  std::vector<std::shared_ptr<DisplayObject>> children_;
  std::optional<double> explicitWidth_, explicitHeight_;
  bool isStage_ = false;
};

}  // namespace engine
