/*
 * Turns outlines into triangles and curves or strokes into points, using plain geometry without
 * any drawing calls. The shape builders emit outlines without repeating the first point, since the
 * closing edge is implied. isConvex tells whether an outline meets the demand of convexStrip,
 * while earClip also takes concave ones; both triangulators answer indices into the caller's own
 * points. The stroke builders answer finished quads instead.
 */
#include "tessellate.hpp"

#include <algorithm>
#include <cmath>

namespace engine::tessellate {

namespace {

// Twice the signed area of the triangle o, a, b: positive when the turn runs from +x towards +y.
// For (0,0), (1,0), (0,1) it is 1.
double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// j trails i and starts at the last point, so the closing edge is counted too.
double signedArea(const std::vector<Point>& p) {
  double area = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) area += p[j].x * p[i].y - p[i].x * p[j].y;
  return area / 2;
}

// Strictly inside or on the edge of a counter-clockwise triangle.
bool inTriangle(Point p, Point a, Point b, Point c) {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// A chord spanning the angle step strays radius * (1 - cos(step / 2)) from its arc; solving that
// for the tolerance gives step. A full circle of radius 20 pixels gives a step of about 0.283 and
// so 23 segments.
int segmentsFor(double radiusPixels, double fraction) {
  // Chords that stray at most a fifth of a pixel from the arc: smooth, and
  // few triangles (each costs SDL's software rasteriser a set-up).
  constexpr double kTolerance = 0.2;
  // At least 12 segments for a full circle and 3 for a quarter, however small it is.
  const int least = std::max(2, static_cast<int>(std::ceil(12 * fraction)));
  // Written as a negation so that NaN also takes this exit. Very small radii would put acos
  // outside its domain.
  if (!(radiusPixels > kTolerance)) return least;
  const double step = 2 * std::acos(1 - kTolerance / radiusPixels);
  const double wanted = std::ceil(2 * M_PI * fraction / step);
  // The cap at 1e6 comes before the cast, because a double too large for int has no defined
  // conversion.
  return std::clamp(static_cast<int>(std::min(wanted, 1e6)), least, 1024);
}

// The edge direction turned by a quarter, (dx, dy) to (-dy, dx). Coincident points have no
// direction and give zero.
Point unitNormal(Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len < 1e-12) return {0, 0};
  return {-dy / len, dx / len};
}

}  // namespace

// Cuts off one corner at a time until three remain. Indices pass through two layers: ring holds
// positions in pts, and idx maps those back to the input, so dropped duplicates never shift the
// caller's numbering. A square wound positively gives (3, 0, 1) and then (1, 2, 3). Each corner
// test scans the whole ring, so the worst case grows with the cube of the point count.
std::vector<int> earClip(const std::vector<Point>& input) {
  std::vector<int> out;
  // Drop repeated points (including a closing point equal to the first).
  std::vector<int> idx;
  for (int i = 0; i < static_cast<int>(input.size()); ++i) {
    if (!idx.empty()) {
      const Point& q = input[idx.back()];
      if (std::abs(q.x - input[i].x) < 1e-9 && std::abs(q.y - input[i].y) < 1e-9) continue;
    }
    idx.push_back(i);
  }
  // A loop, since several points at the end may repeat the first.
  while (idx.size() > 1) {
    const Point& a = input[idx.front()];
    const Point& b = input[idx.back()];
    if (std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9)
      idx.pop_back();
    else
      break;
  }
  if (idx.size() < 3) return out;

  std::vector<Point> pts;
  pts.reserve(idx.size());
  for (int i : idx) pts.push_back(input[i]);
  if (std::abs(signedArea(pts)) < 1e-12) return out;
  // The ear test expects positive winding. Both lists are reversed together so that pts[i] stays
  // input[idx[i]].
  if (signedArea(pts) < 0) {
    std::reverse(idx.begin(), idx.end());
    std::reverse(pts.begin(), pts.end());
  }

  std::vector<int> ring(pts.size());
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
  // Counts failed corners since the ring last changed.
  std::size_t guard = 0;
  std::size_t i = 0;
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    const int ia = ring[(i + n - 1) % n], ib = ring[i % n], ic = ring[(i + 1) % n];
    const Point a = pts[ia], b = pts[ib], c = pts[ic];
    // A reflex or straight corner cannot be an ear.
    bool ear = cross(a, b, c) > 1e-12;
    if (ear) {
      for (std::size_t k = 0; k < n && ear; ++k) {
        const int ik = ring[k];
        if (ik == ia || ik == ib || ik == ic) continue;
        const Point& p = pts[ik];
        // A vertex sitting exactly on a corner does not block the ear.
        if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y)) continue;
        if (inTriangle(p, a, b, c)) ear = false;
      }
    }
    if (ear) {
      out.insert(out.end(), {idx[ia], idx[ib], idx[ic]});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
      guard = 0;
      // After the erase, i already names the following corner, unless the last one was removed.
      if (i >= ring.size()) i = 0;
      continue;
    }
    // More than n failures in a row mean that every corner of the present ring has been tried.
    if (++guard > n) {
      // No ear left (self-crossing or degenerate outline): drop a collinear
      // vertex if there is one, else fan what remains.
      bool dropped = false;
      for (std::size_t k = 0; k < n; ++k) {
        const Point p0 = pts[ring[(k + n - 1) % n]], p1 = pts[ring[k]], p2 = pts[ring[(k + 1) % n]];
        if (std::abs(cross(p0, p1, p2)) <= 1e-12) {
          ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
          dropped = true;
          break;
        }
      }
      if (!dropped) {
        for (std::size_t k = 1; k + 1 < ring.size(); ++k)
          out.insert(out.end(), {idx[ring[0]], idx[ring[k]], idx[ring[k + 1]]});
        return out;
      }
      guard = 0;
      i = 0;
      continue;
    }
    i = (i + 1) % n;
  }
  // A flat last triangle covers nothing and is left out.
  if (std::abs(cross(pts[ring[0]], pts[ring[1]], pts[ring[2]])) > 1e-12)
    out.insert(out.end(), {idx[ring[0]], idx[ring[1]], idx[ring[2]]});
  return out;
}

// Needs all bends to share one sign and the turning angles to add up to one full turn. A square
// sums to 4 * 90 = 360 degrees; a five-pointed star sums to 5 * 144 = 720 and is refused.
bool isConvex(const std::vector<Point>& p) {
  std::vector<Point> q;
  for (const Point& v : p) {
    if (q.empty() || std::abs(q.back().x - v.x) > 1e-9 || std::abs(q.back().y - v.y) > 1e-9) q.push_back(v);
  }
  while (q.size() > 1 && std::abs(q.front().x - q.back().x) < 1e-9 && std::abs(q.front().y - q.back().y) < 1e-9)
    q.pop_back();
  const std::size_t n = q.size();
  if (n < 3) return false;
  int sign = 0;
  double turning = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = q[i], b = q[(i + 1) % n], c = q[(i + 2) % n];
    const double z = cross(a, b, c);
    // A straight vertex has no sign to compare, but its angle still enters the sum, where doubling
    // back counts as half a turn.
    if (std::abs(z) > 1e-12) {
      const int s = z > 0 ? 1 : -1;
      if (sign != 0 && s != sign) return false;
      sign = s;
    }
    turning += std::atan2(z, (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
  }
  // A star drawn in one stroke turns one way too, but twice round.
  return sign != 0 && std::abs(std::abs(turning) - 2 * M_PI) < 1e-6;
}

// Merges the left and right chains by y, joining each new vertex to the current end of both. The
// outline must be convex, or triangles could fall outside it. An outline whose points all share
// one y gives no triangles.
std::vector<int> convexStrip(const std::vector<Point>& p) {
  std::vector<int> out;
  const int n = static_cast<int>(p.size());
  if (n < 3) return out;
  int top = 0, bottom = 0;
  for (int i = 1; i < n; ++i) {
    if (p[i].y < p[top].y) top = i;
    if (p[i].y > p[bottom].y) bottom = i;
  }
  // The two chains from the top vertex down to the bottom one.
  std::vector<int> a{top}, b{top};
  for (int i = top; i != bottom;) a.push_back(i = (i + 1) % n);
  for (int i = top; i != bottom;) b.push_back(i = (i + n - 1) % n);
  std::size_t ia = 0, ib = 0;
  out.reserve(3 * n);
  while (ia + 1 < a.size() || ib + 1 < b.size()) {
    // Chain a moves when b is used up or when a's next vertex is no further down, which keeps the
    // bands in y order.
    const bool stepA = ib + 1 >= b.size() || (ia + 1 < a.size() && p[a[ia + 1]].y <= p[b[ib + 1]].y);
    const int next = stepA ? a[ia + 1] : b[ib + 1];
    const int u = a[ia], v = b[ib];
    // The chains share their top and bottom vertices, so the first and last steps would repeat an
    // index.
    if (u != v && u != next && v != next) out.insert(out.end(), {u, v, next});
    if (stepA)
      ++ia;
    else
      ++ib;
  }
  return out;
}

std::vector<Point> ellipse(Point c, double rx, double ry, double pixelsPerUnit) {
  // The larger radius decides, so the flatter axis gets at least as many segments as it needs.
  const int n = segmentsFor(std::max(rx, ry) * pixelsPerUnit, 1.0);
  std::vector<Point> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    out.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
  }
  return out;
}

std::vector<Point> roundedRect(const Bounds& b, double radius, double pixelsPerUnit) {
  // Half the shorter side is the limit at which neighbouring arcs meet.
  const double r = std::clamp(radius, 0.0, std::min(b.width(), b.height()) / 2);
  if (r <= 0) return {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  const int n = segmentsFor(r * pixelsPerUnit, 0.25);
  std::vector<Point> out;
  out.reserve(4 * (n + 1));
  // Corner centres clockwise on screen from top-left; angles start at the left.
  const Point centres[4] = {
      {b.xMin + r, b.yMin + r}, {b.xMax - r, b.yMin + r}, {b.xMax - r, b.yMax - r}, {b.xMin + r, b.yMax - r}};
  for (int corner = 0; corner < 4; ++corner) {
    const double start = M_PI + corner * M_PI / 2;
    // Both ends of each arc are included, n + 1 points, and the straight sides arise between one
    // arc's end and the next one's start.
    for (int i = 0; i <= n; ++i) {
      const double t = start + (M_PI / 2) * i / n;
      out.push_back({centres[corner].x + r * std::cos(t), centres[corner].y + r * std::sin(t)});
    }
  }
  return out;
}

std::vector<Point> strokeRing(const std::vector<Point>& outline, double width) {
  std::vector<Point> quads;
  const std::size_t n = outline.size();
  if (n < 2 || width <= 0) return quads;
  const double hw = width / 2;
  std::vector<Point> outer(n), inner(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = outline[(i + n - 1) % n], cur = outline[i], next = outline[(i + 1) % n];
    const Point n0 = unitNormal(prev, cur), n1 = unitNormal(cur, next);
    Point m{n0.x + n1.x, n0.y + n1.y};
    const double ml = std::hypot(m.x, m.y);
    double len = hw;
    if (ml > 1e-9) {
      m = {m.x / ml, m.y / ml};
      // d is the cosine of half the turn, so hw / d keeps the band at full width along both edges.
      // A right angle has d of about 0.707 and reaches 1.41 * hw.
      const double d = m.x * n1.x + m.y * n1.y;
      // Long spikes at sharp corners are cut short.
      len = d > 0.25 ? hw / d : hw * 4;
    } else {
      // The two normals cancel when the outline doubles back, leaving no mitre direction; the next
      // edge's normal is used at plain half width.
      m = n1;
    }
    outer[i] = {cur.x + m.x * len, cur.y + m.y * len};
    inner[i] = {cur.x - m.x * len, cur.y - m.y * len};
  }
  quads.reserve(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    // Forward along the outer side and back along the inner one, so the corners go round the quad.
    quads.insert(quads.end(), {outer[i], outer[j], inner[j], inner[i]});
  }
  return quads;
}

std::vector<Point> strokePolyline(const std::vector<Point>& points, double width) {
  std::vector<Point> quads;
  if (points.size() < 2 || width <= 0) return quads;
  const double hw = width / 2;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point a = points[i], b = points[i + 1];
    const Point nn = unitNormal(a, b);
    // A segment without length has no normal and is skipped, so there can be fewer quads than
    // segments.
    if (nn.x == 0 && nn.y == 0) continue;
    const Point o{nn.x * hw, nn.y * hw};
    quads.insert(quads.end(),
                 {{a.x + o.x, a.y + o.y}, {b.x + o.x, b.y + o.y}, {b.x - o.x, b.y - o.y}, {a.x - o.x, a.y - o.y}});
  }
  return quads;
}

}  // namespace engine::tessellate
