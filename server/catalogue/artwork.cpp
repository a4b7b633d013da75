/*
 * Builds the icon and cover art of a category as SVG text, by string assembly alone. Both entry
 * points draw on a 100 x 100 view box: a background in the category's colour, a darker disc
 * derived from that colour by shade(), and the white motif scaled down on top of it. The output
 * depends only on the arguments, so one category and song index give the same picture on each run.
 * Files already made are kept by path or stamp, so a change to a drawing here reaches them only
 * when kArtStyle in catalogue.cpp changes.
 */
#include "catalogue/artwork.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

namespace backend {

namespace {

// Channels run from 0 to 255 and are held as doubles, so that mixing rounds once, at the end.
struct Rgb {
  double r, g, b;
};

// Expects "#rrggbb", the form validColour() enforces when a category is parsed. The first
// character is skipped without a look, and the six digits are read as one number and split by
// shifts: "#ff8000" gives 255, 128, 0.
Rgb parseColour(const std::string& hex) {
  unsigned value = 0;
  std::sscanf(hex.c_str() + 1, "%6x", &value);
  return {static_cast<double>((value >> 16) & 0xff), static_cast<double>((value >> 8) & 0xff),
          static_cast<double>(value & 0xff)};
}

// Mixes towards white (amount > 0) or black (amount < 0).
std::string shade(const std::string& hex, double amount) {
  Rgb c = parseColour(hex);
  // Each channel moves the fraction |amount| of its way to the target. With 0.25 a channel of 100
  // becomes 100 + 155 * 0.25 = 138.75, rounded to 139; with -0.18 a channel of 200 becomes 164.
  double target = amount > 0 ? 255 : 0;
  double a = std::abs(amount);
  auto mix = [&](double v) { return static_cast<int>(std::lround(v + (target - v) * a)); };
  // Seven characters and the NUL fit exactly. This relies on |amount| being at most 1, which keeps
  // each channel within two hex digits.
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", mix(c.r), mix(c.g), mix(c.b));
  return out;
}

// Ten corners, 36 degrees apart, alternate between the outer radius 42 and the inner radius 18.
// The first angle is -90 degrees, which is straight up because y grows downwards in SVG, so the
// list starts "50,12 61,39". The centre sits at y = 54 because a five-pointed star reaches 42 up
// but only about 34 down; it thus spans 12 to 88, even margins in the box.
std::string starPoints() {
  std::ostringstream points;
  for (int i = 0; i < 10; ++i) {
    double radius = i % 2 == 0 ? 42 : 18;
    double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    points << (i ? " " : "") << std::lround(50 + radius * std::cos(angle)) << ','
           << std::lround(54 + radius * std::sin(angle));
  }
  return points.str();
}

// The motif drawn in a 100 x 100 box; `ink` fills it, `ground` cuts holes in it.
std::string motif(const std::string& name, const std::string& ink, const std::string& ground) {
  // The names must match knownMotifs() in catalogue.cpp. A name without a branch here falls
  // through to the balloon, so a new motif needs both its branch and its entry there.
  std::ostringstream s;
  const std::string fill = "fill=\"" + ink + "\"";
  if (name == "note") {
    s << "<g " << fill << "><ellipse cx=\"38\" cy=\"74\" rx=\"15\" ry=\"10.5\" transform=\"rotate(-20 38 74)\"/>"
      << "<rect x=\"47\" y=\"16\" width=\"7\" height=\"58\"/>"
      << "<path d=\"M54 16 C70 24 80 36 72 54 C70 42 64 36 54 34 Z\"/></g>";
  } else if (name == "notes") {
    s << "<g " << fill << "><ellipse cx=\"30\" cy=\"76\" rx=\"13\" ry=\"9.5\" transform=\"rotate(-20 30 76)\"/>"
      << "<ellipse cx=\"68\" cy=\"68\" rx=\"13\" ry=\"9.5\" transform=\"rotate(-20 68 68)\"/>"
      << "<rect x=\"37\" y=\"26\" width=\"6\" height=\"50\"/><rect x=\"75\" y=\"18\" width=\"6\" height=\"50\"/>"
      << "<polygon points=\"37,26 81,18 81,30 37,38\"/></g>";
  } else if (name == "star") {
    s << "<polygon " << fill << " points=\"" << starPoints() << "\"/>";
  } else if (name == "bell") {
    s << "<g " << fill
      << "><path d=\"M50 12 C36 12 29 25 29 40 L29 58 L18 74 L82 74 L71 58 L71 40 C71 25 64 12 50 12 Z\"/>"
      << "<circle cx=\"50\" cy=\"83\" r=\"7\"/></g>";
  } else if (name == "crown") {
    s << "<g " << fill << "><path d=\"M18 70 L12 28 L34 46 L50 18 L66 46 L88 28 L82 70 Z\"/>"
      << "<rect x=\"18\" y=\"75\" width=\"64\" height=\"9\" rx=\"2\"/></g>";
  } else if (name == "globe") {
    // Drawn with strokes instead of fills, so the ink goes into the stroke attribute and the
    // shared fill text is not used.
    s << "<g fill=\"none\" stroke=\"" << ink << "\" stroke-width=\"6\"><circle cx=\"50\" cy=\"50\" r=\"36\"/>"
      << "<ellipse cx=\"50\" cy=\"50\" rx=\"15\" ry=\"36\"/><line x1=\"14\" y1=\"50\" x2=\"86\" y2=\"50\"/>"
      << "<path d=\"M22 30 Q50 40 78 30 M22 70 Q50 60 78 70\"/></g>";
  } else if (name == "clover") {
    s << "<g " << fill << "><circle cx=\"50\" cy=\"30\" r=\"15\"/><circle cx=\"32\" cy=\"52\" r=\"15\"/>"
      << "<circle cx=\"68\" cy=\"52\" r=\"15\"/><circle cx=\"50\" cy=\"48\" r=\"10\"/>"
      << "<path d=\"M47 56 L53 56 C54 70 60 80 68 88 L62 90 C54 82 48 72 47 56 Z\"/></g>";
  } else if (name == "guitar") {
    // The holes are painted over the body in the ground colour, not cut out. They have to come
    // after the body's group, since SVG paints in document order, and the ground must equal the
    // colour behind the motif for them to look open.
    s << "<g " << fill << "><circle cx=\"50\" cy=\"70\" r=\"21\"/><circle cx=\"50\" cy=\"46\" r=\"15\"/>"
      << "<rect x=\"46\" y=\"8\" width=\"8\" height=\"40\"/><rect x=\"43\" y=\"4\" width=\"14\" height=\"10\" "
         "rx=\"2\"/></g>"
      << "<circle cx=\"50\" cy=\"60\" r=\"7\" fill=\"" << ground << "\"/>"
      << "<rect x=\"40\" y=\"78\" width=\"20\" height=\"4\" fill=\"" << ground << "\"/>";
  } else if (name == "tower") {
    s << "<g " << fill
      << "><path d=\"M50 8 L55 38 L61 38 L76 90 L62 90 C60 76 40 76 38 90 L24 90 L39 38 L45 38 Z\"/></g>"
      << "<rect x=\"36\" y=\"54\" width=\"28\" height=\"4\" fill=\"" << ground << "\"/>";
  } else if (name == "swirl") {
    // Half circles of radius 4, 10, 16, 22 and 28 joined end to end. Each horizontal step is twice
    // its radius with alternating sign, so x goes 46, 54, 34, 66, 22, 78; a changed radius needs
    // its step changed with it.
    s << "<path fill=\"none\" stroke=\"" << ink << "\" stroke-width=\"6\" stroke-linecap=\"round\" "
      << "d=\"M46 50 a4 4 0 1 1 8 0 a10 10 0 1 1 -20 0 a16 16 0 1 1 32 0 a22 22 0 1 1 -44 0 a28 28 0 1 1 56 0\"/>";
  } else if (name == "candle") {
    s << "<g " << fill << "><rect x=\"39\" y=\"42\" width=\"22\" height=\"46\" rx=\"3\"/>"
      << "<path d=\"M50 10 C61 24 61 33 50 37 C39 33 39 24 50 10 Z\"/></g>";
  } else {  // balloon
    s << "<g " << fill
      << "><ellipse cx=\"50\" cy=\"38\" rx=\"24\" ry=\"29\"/><polygon points=\"45,68 55,68 50,74\"/></g>"
      << "<path fill=\"none\" stroke=\"" << ink << "\" stroke-width=\"3\" d=\"M50 74 C42 82 58 88 50 96\"/>";
  }
  return s.str();
}

}  // namespace

// The motif's box shrinks to 64 units and moves by 18, which centres it (18 + 64 + 18 = 100). Its
// ground is the same shade as the disc, so holes in the motif seem to show the disc.
std::string iconSvg(const Category& category) {
  const std::string& base = category.colour;
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
    << "<rect width=\"100\" height=\"100\" rx=\"20\" fill=\"" << base << "\"/>"
    << "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"" << shade(base, -0.18) << "\"/>"
    << "<g transform=\"translate(18 18) scale(0.64)\">" << motif(category.icon, "#ffffff", shade(base, -0.18))
    << "</g></svg>";
  return s.str();
}

std::string coverSvg(const Category& category, std::size_t songIndex) {
  const std::string& base = category.colour;
  const std::string light = shade(base, 0.25);
  const std::string dark = shade(base, -0.22);
  // The four patterns repeat every fourth song, and the turn keeps the repeats apart: song 0 is
  // not turned, song 4 has the same pattern turned by 188 degrees, song 8 by 16. As 47 and 360
  // share no factor, a turn recurs only after 360 songs.
  const int rotation = static_cast<int>((songIndex * 47) % 360);
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
    << "<rect width=\"100\" height=\"100\" fill=\"" << base << "\"/>"
    << "<g transform=\"rotate(" << rotation << " 50 50)\" fill=\"" << light << "\">";
  switch (songIndex % 4) {
    case 0:  // rings
      // Rings look the same at any rotation, so covers with this pattern differ by where the disc
      // sits.
      for (int r = 70; r > 0; r -= 14)
        s << "<circle cx=\"50\" cy=\"50\" r=\"" << r << "\" fill=\"none\" stroke=\"" << light
          << "\" stroke-width=\"4\"/>";
      break;
    case 1:  // stripes
      // Stripes, like the dots below, start and end well outside the box. A turned square reaches
      // about 21 units past its edges, and a pattern ending at the edge would leave bare corners.
      for (int x = -60; x < 160; x += 16) s << "<rect x=\"" << x << "\" y=\"-60\" width=\"7\" height=\"220\"/>";
      break;
    case 2:  // dots
      for (int y = -40; y < 150; y += 15)
        for (int x = -40; x < 150; x += 15) s << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"3\"/>";
      break;
    default:  // rays
      // Six wedges, 60 degrees apart, each about 31 degrees wide, leave gaps nearly as wide as the
      // rays.
      for (int i = 0; i < 12; i += 2)
        s << "<path d=\"M50 50 L130 " << (50 - 22) << " L130 " << (50 + 22) << " Z\" transform=\"rotate(" << i * 30
          << " 50 50)\"/>";
      break;
  }
  // Where the disc sits moves with the song too.
  const double cx = 50 + 8 * std::cos(songIndex * 1.3);
  // The centre stays within 8 units of the middle, so the disc of radius 30 never leaves the box.
  const double cy = 50 + 8 * std::sin(songIndex * 1.3);
  char centre[64];
  // The text closes the cx attribute and opens cy, and the line that uses it supplies the outer
  // quotes. Song 0 gives cx 58.0 and cy 50.0.
  std::snprintf(centre, sizeof centre, "%.1f\" cy=\"%.1f", cx, cy);
  s << "</g><circle cx=\"" << centre << "\" r=\"30\" fill=\"" << dark << "\"/>";
  char place[64];
  // At scale 0.42 the motif's box is 42 wide, so moving it by the disc's centre less 21 centres it
  // there. Half its diagonal is about 29.7, just inside the disc's radius of 30.
  std::snprintf(place, sizeof place, "translate(%.1f %.1f) scale(0.42)", cx - 21, cy - 21);
  s << "<g transform=\"" << place << "\">" << motif(category.icon, "#ffffff", dark) << "</g></svg>";
  return s.str();
}

}  // namespace backend
