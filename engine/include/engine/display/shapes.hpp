#pragma once

#include <memory>
#include <vector>

#include "engine/display/display_object.hpp"

namespace engine {

// Rectangle, optionally with rounded corners.
class Rect : public DisplayObject {
 public:
  using DisplayObject::setProperty;
  static std::shared_ptr<Rect> create(double width, double height, double cornerRadius = 0);
  double cornerRadius = 0;
  bool setProperty(const std::string& key, double value) override;
  std::optional<double> getProperty(const std::string& key) const override;

 private:
  Rect(double w, double h, double r);
};

class Circle : public DisplayObject {
 public:
  using DisplayObject::setProperty;
  static std::shared_ptr<Circle> create(double radius);
  double radius() const { return width_ / 2; }
  void setRadius(double r) { width_ = height_ = 2 * r; }
  bool setProperty(const std::string& key, double value) override;
  std::optional<double> getProperty(const std::string& key) const override;

 private:
  explicit Circle(double radius);
};

// A filled polygon; vertices are given in any frame and stored centred on
// their bounding box, as the anchor rule expects.
class Polygon : public DisplayObject {
 public:
  static std::shared_ptr<Polygon> create(const std::vector<Point>& vertices);
  // Vertices relative to the bounding box's top-left corner.
  const std::vector<Point>& vertices() const { return vertices_; }
  void setWidth(double) override {}
  void setHeight(double) override {}

 private:
  explicit Polygon(const std::vector<Point>& vertices);
  std::vector<Point> vertices_;
};

// A polyline drawn with the stroke colour; (x, y) is its first point.
class Line : public DisplayObject {
 public:
  static std::shared_ptr<Line> create(const std::vector<Point>& points);
  void append(Point p);
  // Points relative to the first point.
  const std::vector<Point>& points() const { return points_; }
  Bounds localBounds() const override;
  void setWidth(double) override {}
  void setHeight(double) override {}

 private:
  explicit Line(const std::vector<Point>& points);
  std::vector<Point> points_;
};

}  // namespace engine
