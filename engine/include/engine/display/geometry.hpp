/*
 * Value types for placing things in 2D: an Affine maps each Point, and Bounds collects mapped
 * points into an upright box. Boxes start inverted and grow point by point, so a rotated rectangle
 * comes out as the larger box around its corners.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

struct Point {
  double x = 0;
  double y = 0;
};

struct Bounds {
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;

  double width() const { return xMax - xMin; }
  double height() const { return yMax - yMin; }
  bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
  // A box of zero width or height is not empty; only inverted limits are, as none() gives until
  // the first add().
  bool empty() const { return xMax < xMin || yMax < yMin; }
  void add(Point p) {
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
  }
  static Bounds none() { return {1e300, 1e300, -1e300, -1e300}; }
};

// x' = a x + c y + tx ; y' = b x + d y + ty
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this after other: (this * other)(p) == this(other(p))
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  double determinant() const { return a * d - b * c; }
  Affine inverse() const {
    const double det = determinant();
    // A zero scale on either axis has no inverse; the all-zero matrix then sends every point to
    // (0, 0) instead of dividing by zero.
    if (std::abs(det) < 1e-12) return {0, 0, 0, 0, 0, 0};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is undone after the inverse linear part: with scale 2 and tx 10, x = 2 maps to
    // 14, and back as 14 * 0.5 - 5 = 2.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Degrees, clockwise on screen (y grows downwards).
  static Affine rotate(double degrees) {
    const double r = degrees * M_PI / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    // At 90 degrees (1, 0) becomes (0, 1), which points down.
    return {cs, sn, -sn, cs, 0, 0};
  }
};

// Axis-aligned bounds of a rectangle after a transform.
inline Bounds transformBounds(const Affine& m, const Bounds& b) {
  Bounds out = Bounds::none();
  out.add(m.apply({b.xMin, b.yMin}));
  out.add(m.apply({b.xMax, b.yMin}));
  out.add(m.apply({b.xMin, b.yMax}));
  out.add(m.apply({b.xMax, b.yMax}));
  return out;
}

struct Color {
  double r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

}  // namespace engine
