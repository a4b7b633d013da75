/*
 * Implements the display tree. Groups own their children through shared pointers, while each child
 * points back to its parent with a raw pointer; insert, detach and markRemoved keep the two links
 * in step. Removal is final, since insert refuses a removed object. Properties can be set by name
 * from numbers, booleans or numeric text, and positions reach content coordinates by combining
 * transforms up the parent chain.
 */
#include "engine/display/display_object.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/display/image.hpp"

namespace engine {

DisplayObject::~DisplayObject() = default;

namespace {

// Numeric text as people write it: surrounding blanks allowed, nothing else.
std::optional<double> numberFromText(const std::string& text) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (!*begin) return std::nullopt;
  char* end = nullptr;
  // An out-of-range value is reported through errno, which strtod does not reset on success, so an
  // old error must be cleared first.
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // Leftover text rejects the whole value: " 12 " gives 12, but "12px" gives nothing.
  if (*end) return std::nullopt;
  return value;
}

}  // namespace

// Returns false for an unknown name. Rect and Circle check their own key first and pass the others
// here. Width and height go through their setters instead of being assigned directly.
bool DisplayObject::setProperty(const std::string& key, double v) {
  if (key == "x")
    x = v;
  else if (key == "y")
    y = v;
  else if (key == "anchorX")
    anchorX = v;
  else if (key == "anchorY")
    anchorY = v;
  else if (key == "xScale")
    xScale = v;
  else if (key == "yScale")
    yScale = v;
  else if (key == "rotation")
    rotation = v;
  else if (key == "alpha")
    alpha = std::clamp(v, 0.0, 1.0);
  else if (key == "width")
    setWidth(v);
  else if (key == "height")
    setHeight(v);
  else if (key == "strokeWidth")
    strokeWidth = v;
  else if (key == "maskX")
    maskX = v;
  else if (key == "maskY")
    maskY = v;
  else if (key == "maskScaleX")
    maskScaleX = v;
  else if (key == "maskScaleY")
    maskScaleY = v;
  else if (key == "maskRotation")
    maskRotation = v;
  else if (key == "isVisible")
    isVisible = v != 0;
  else if (key == "isHitTestable")
    isHitTestable = v != 0;
  else
    return false;
  return true;
}

// Reduces the value to a number for the overload above: true becomes 1, false 0, and the text
// "0.5" becomes 0.5. Null, arrays and objects are refused.
bool DisplayObject::setProperty(const std::string& key, const nlohmann::json& value) {
  if (value.is_number()) return setProperty(key, value.get<double>());
  if (value.is_boolean()) return setProperty(key, value.get<bool>() ? 1.0 : 0.0);
  if (value.is_string()) {
    const auto number = numberFromText(value.get<std::string>());
    return number && setProperty(key, *number);
  }
  return false;
}

// Knows the same names as setProperty, with the two flags reported as 1 or 0.
std::optional<double> DisplayObject::getProperty(const std::string& key) const {
  if (key == "x") return x;
  if (key == "y") return y;
  if (key == "anchorX") return anchorX;
  if (key == "anchorY") return anchorY;
  if (key == "xScale") return xScale;
  if (key == "yScale") return yScale;
  if (key == "rotation") return rotation;
  if (key == "alpha") return alpha;
  if (key == "width") return width();
  if (key == "height") return height();
  if (key == "strokeWidth") return strokeWidth;
  if (key == "maskX") return maskX;
  if (key == "maskY") return maskY;
  if (key == "maskScaleX") return maskScaleX;
  if (key == "maskScaleY") return maskScaleY;
  if (key == "maskRotation") return maskRotation;
  if (key == "isVisible") return isVisible ? 1.0 : 0.0;
  if (key == "isHitTestable") return isHitTestable ? 1.0 : 0.0;
  return std::nullopt;
}

// Resets the placement left from the previous mask, so maskX and the other mask fields must be set
// after this call.
void DisplayObject::setMask(std::shared_ptr<Mask> mask) {
  mask_ = std::move(mask);
  maskX = maskY = maskRotation = 0;
  maskScaleX = maskScaleY = 1;
}

void DisplayObject::removeSelf() {
  // The parent may hold the only reference: keep this alive until done.
  const auto keep = weak_from_this().lock();
  // Detaching is a separate step because markRemoved clears the parent links of children, not this
  // object's own.
  if (parent_) parent_->detach(this);
  markRemoved();
}

void DisplayObject::markRemoved() {
  removed_ = true;
  if (kind_ == ObjectKind::Group) {
    auto* group = static_cast<Group*>(this);
    // A child may outlive this group through a handle, so its raw parent pointer is cleared before
    // the list lets go of it.
    for (const auto& child : group->children_) {
      child->parent_ = nullptr;
      child->markRemoved();
    }
    group->children_.clear();
  }
}

void DisplayObject::toFront() {
  if (!parent_) return;
  // The insert detaches the object from its present place first, so this moves it and leaves no
  // second entry.
  parent_->insert(shared_from_this());
}

void DisplayObject::toBack() {
  if (!parent_) return;
  parent_->insert(0, shared_from_this());
}

Affine DisplayObject::transform() const {
  // Applies from right to left: scale, then rotate, then move. With x 10, xScale 2 and no
  // rotation, local x 3 lands at 3 * 2 + 10 = 16.
  return Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(xScale, yScale);
}

Affine DisplayObject::contentTransform() const {
  Affine m = transform();
  // Each ancestor is multiplied on the left, so it acts after everything nested inside it.
  for (const Group* p = parent_; p; p = p->parent_) m = p->transform() * m;
  return m;
}

Bounds DisplayObject::localBounds() const {
  const double w = width(), h = height();
  // The anchor point is the local origin: a width of 100 spans -50 to 50 with anchorX 0.5, and 0
  // to 100 with anchorX 0.
  return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

Bounds DisplayObject::contentBounds() const {
  const Bounds local = localBounds();
  // An object without area still reports where its origin lies, as a box of zero size.
  if (local.empty()) {
    const Point p = localToContent({0, 0});
    return {p.x, p.y, p.x, p.y};
  }
  return transformBounds(contentTransform(), local);
}

bool DisplayObject::onStage() const {
  const DisplayObject* top = this;
  while (top->parent_) top = top->parent_;
  return !removed_ && top->kind_ == ObjectKind::Group && static_cast<const Group*>(top)->isStage();
}

ListenerId DisplayObject::addTouchListener(std::function<bool(const TouchEvent&)> fn) {
  // Ids of touch and tap listeners share one range so removeListener can tell them apart.
  const ListenerId id = touch_.add(std::move(fn));
  // Touch ids are even and tap ids odd. An inner id of 3 becomes 6 for touch and 7 for tap, and
  // halving either gives 3 again.
  return id * 2;
}

ListenerId DisplayObject::addTapListener(std::function<bool(const TapEvent&)> fn) {
  return tap_.add(std::move(fn)) * 2 + 1;
}

bool DisplayObject::removeListener(ListenerId id) {
  return (id % 2 == 0) ? touch_.remove(id / 2) : tap_.remove(id / 2);
}

// ---- Group

void Group::insert(const std::shared_ptr<DisplayObject>& child) { insert(children_.size(), child); }

void Group::insert(std::size_t index, const std::shared_ptr<DisplayObject>& child) {
  if (!child || child.get() == this || child->isRemoved()) return;
  // A group cannot go inside its own subtree.
  for (const Group* p = this; p; p = p->parent_) {
    if (p == child.get()) return;
  }
  // The argument may refer to the very list slot that detach erases, so a separate reference keeps
  // the object alive during the move.
  std::shared_ptr<DisplayObject> keep = child;
  if (keep->parent_) keep->parent_->detach(keep.get());
  // Clamped only after the detach, which may have shortened this same list: moving a child of
  // three to index 3 ends up at index 2.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->parent_ = this;
}

std::shared_ptr<DisplayObject> Group::childAt(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

std::optional<std::size_t> Group::indexOf(const DisplayObject* child) const {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) return i;
  }
  return std::nullopt;
}

void Group::remove(DisplayObject* child) {
  if (child && child->parent_ == this) child->removeSelf();
}

// Only unlinks the child and does not mark it removed, which is what lets insert move it to
// another group.
void Group::detach(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  (*it)->parent_ = nullptr;
  // This can drop the last reference to the child, so insert and removeSelf hold one of their own
  // beforehand.
  children_.erase(it);
}

// Searches depth first in child order, testing a child before its descendants; with duplicate
// names the first match wins.
std::shared_ptr<DisplayObject> Group::findByName(const std::string& wanted) const {
  for (const auto& child : children_) {
    if (child->name == wanted) return child;
    if (child->kind() == ObjectKind::Group) {
      if (auto found = static_cast<const Group&>(*child).findByName(wanted)) return found;
    }
  }
  return nullptr;
}

// Joins the children's boxes after moving each into this group's space; the group's own anchor
// plays no part. Empty children are skipped, and a group with nothing to measure gives a zero box.
Bounds Group::localBounds() const {
  Bounds b = Bounds::none();
  for (const auto& child : children_) {
    const Bounds childLocal = child->localBounds();
    if (childLocal.empty()) continue;
    const Bounds c = transformBounds(child->transform(), childLocal);
    b.add({c.xMin, c.yMin});
    b.add({c.xMax, c.yMax});
  }
  if (b.empty()) return {0, 0, 0, 0};
  return b;
}

// An explicit size changes only the reported width or height, while localBounds still measures the
// children.
double Group::width() const { return explicitWidth_ ? *explicitWidth_ : localBounds().width(); }
double Group::height() const { return explicitHeight_ ? *explicitHeight_ : localBounds().height(); }

}  // namespace engine
