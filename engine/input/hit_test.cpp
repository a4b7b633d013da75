#include <cmath>

#include "engine/display/image.hpp"
#include "engine/input/touch_input.hpp"

namespace engine {

namespace {

// Below this an object is squashed to a line or a point and covers nothing.
constexpr double kFlat = 1e-12;

bool counts(const DisplayObject& object) { return (object.isVisible && object.alpha > 0) || object.isHitTestable; }

// Nothing outside the mask's picture is hit. As drawn, the mask sits at
// (maskX, maskY) from a group's origin or from another object's centre.
bool insideMask(const DisplayObject& object, Point local) {
  const auto& mask = object.mask();
  if (!mask) return true;
  Point centre{object.maskX, object.maskY};
  if (object.kind() != ObjectKind::Group) {
    const Bounds b = object.localBounds();
    centre.x += (b.xMin + b.xMax) / 2;
    centre.y += (b.yMin + b.yMax) / 2;
  }
  const Affine toObject = Affine::translate(centre.x, centre.y) * Affine::rotate(object.maskRotation) *
                          Affine::scale(object.maskScaleX, object.maskScaleY);
  if (std::abs(toObject.determinant()) < kFlat) return false;
  const Point m = toObject.inverse().apply(local);
  return std::abs(m.x) <= mask->width() / 2 && std::abs(m.y) <= mask->height() / 2;
}

bool insideShape(const DisplayObject& object, Point local) {
  const Bounds b = object.localBounds();
  if (b.empty()) return false;
  if (object.kind() != ObjectKind::Circle) return b.contains(local);
  const double rx = b.width() / 2, ry = b.height() / 2;
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (local.x - (b.xMin + rx)) / rx, dy = (local.y - (b.yMin + ry)) / ry;
  return dx * dx + dy * dy <= 1;
}

void collect(DisplayObject& object, const Affine& parentToContent, Point content, std::vector<DisplayObject*>& hits) {
  if (!counts(object)) return;
  const Affine toContent = parentToContent * object.transform();
  if (std::abs(toContent.determinant()) < kFlat) return;
  const Point local = toContent.inverse().apply(content);
  if (!insideMask(object, local)) return;

  if (object.kind() != ObjectKind::Group) {
    if (insideShape(object, local)) hits.push_back(&object);
    return;
  }
  const auto& group = static_cast<Group&>(object);
  if (group.clip && !group.clip->contains(local)) return;
  // The last child is drawn on top, so it is hit first.
  const auto& children = group.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) collect(**it, toContent, content, hits);
}

}  // namespace

std::vector<DisplayObject*> TouchInput::hitTest(Point content) const {
  std::vector<DisplayObject*> hits;
  collect(stage_, Affine{}, content, hits);
  return hits;
}

}  // namespace engine
