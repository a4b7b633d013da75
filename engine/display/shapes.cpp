/*
 * Defines the vector shapes as display objects with geometry in local coordinates. Rect and Circle
 * each add one named property and pass other names on to DisplayObject. Polygon shifts its
 * vertices to start at the corner of their bounding box, whereas Line stores its points relative
 * to the first one and takes its position from it.
 */
#include "engine/display/shapes.hpp"

namespace engine {

Rect::Rect(double w, double h, double r) : DisplayObject(ObjectKind::Rect), cornerRadius(r) {
  width_ = w;
  height_ = h;
}

std::shared_ptr<Rect> Rect::create(double width, double height, double cornerRadius) {
  return std::shared_ptr<Rect>(new Rect(width, height, cornerRadius));
}

bool Rect::setProperty(const std::string& key, double value) {
  if (key == "cornerRadius") {
    cornerRadius = value;
    return true;
  }
  return DisplayObject::setProperty(key, value);
}

std::optional<double> Rect::getProperty(const std::string& key) const {
  if (key == "cornerRadius") return cornerRadius;
  return DisplayObject::getProperty(key);
}

Circle::Circle(double radius) : DisplayObject(ObjectKind::Circle) { setRadius(radius); }

std::shared_ptr<Circle> Circle::create(double radius) { return std::shared_ptr<Circle>(new Circle(radius)); }

bool Circle::setProperty(const std::string& key, double value) {
  if (key == "radius") {
    setRadius(value);
    return true;
  }
  return DisplayObject::setProperty(key, value);
}

std::optional<double> Circle::getProperty(const std::string& key) const {
  if (key == "radius") return radius();
  return DisplayObject::getProperty(key);
}

Polygon::Polygon(const std::vector<Point>& vertices) : DisplayObject(ObjectKind::Polygon) {
  Bounds b = Bounds::none();
  for (const Point& p : vertices) b.add(p);
  // With no vertices nothing was added to the box, so a zero box stands in before sizes are taken
  // from it.
  if (vertices.empty()) b = {0, 0, 0, 0};
  // Vertices with x from -10 to 30 are stored as 0 to 40, giving width 40; where the shape sits is
  // decided by its x and y alone.
  for (const Point& p : vertices) vertices_.push_back({p.x - b.xMin, p.y - b.yMin});
  width_ = b.width();
  height_ = b.height();
}

std::shared_ptr<Polygon> Polygon::create(const std::vector<Point>& vertices) {
  return std::shared_ptr<Polygon>(new Polygon(vertices));
}

Line::Line(const std::vector<Point>& points) : DisplayObject(ObjectKind::Line) {
  anchorX = anchorY = 0;
  if (!points.empty()) {
    x = points.front().x;
    y = points.front().y;
  }
  // A line from (10, 20) to (30, 50) gets x 10 and y 20 and stores (0, 0) and (20, 30).
  for (const Point& p : points) points_.push_back({p.x - x, p.y - y});
  stroke = {1, 1, 1, 1};
  strokeWidth = 1;
}

std::shared_ptr<Line> Line::create(const std::vector<Point>& points) { return std::shared_ptr<Line>(new Line(points)); }

// Takes the point in the same coordinates as the constructor, relative to the line's position at
// the time of the call.
void Line::append(Point p) { points_.push_back({p.x - x, p.y - y}); }

// Measured from the points, not from width and anchor, because points can lie on either side of
// the first one.
Bounds Line::localBounds() const {
  if (points_.empty()) return {0, 0, 0, 0};
  Bounds b = Bounds::none();
  for (const Point& p : points_) b.add(p);
  return b;
}

}  // namespace engine
