#pragma once

#include <vector>

#include "engine/display/geometry.hpp"

namespace engine::tessellate {

// Triangles as index triples into the outline. Handles concave simple
// polygons; a self-crossing outline still gives a fan of what is left.
std::vector<int> earClip(const std::vector<Point>& outline);

// Turns one way all round, once (repeated points allowed).
bool isConvex(const std::vector<Point>& outline);

// Triangles of a convex outline in bands down the y axis: SDL's software
// rasteriser scans each triangle's bounding box, so a fan of long thin
// triangles would cost many times the shape's area.
std::vector<int> convexStrip(const std::vector<Point>& outline);

// Closed outlines in local coordinates; `pixelsPerUnit` picks the segment count.
std::vector<Point> ellipse(Point centre, double rx, double ry, double pixelsPerUnit);
std::vector<Point> roundedRect(const Bounds& box, double radius, double pixelsPerUnit);

// A band of `width` centred on a closed outline: quads (4 points each, in
// drawing order) with mitred joins.
std::vector<Point> strokeRing(const std::vector<Point>& outline, double width);
// A band of `width` centred on an open polyline: one quad per segment.
std::vector<Point> strokePolyline(const std::vector<Point>& points, double width);

}  // namespace engine::tessellate
