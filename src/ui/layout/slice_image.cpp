/*
 * Cuts one bitmap into nine pieces, assembles them in a group, and later animates that group to a
 * new width or height. newImage anchors the outer pieces on the sides that face the centre, so
 * stretching the centre and shifting its neighbours keeps the seams closed. changeSize reads its
 * starting sizes and positions from the group itself and finds the pieces by child index, so the
 * insertion order of newImage must stay as it is.
 */
#include "ui/layout/slice_image.hpp"

#include <array>
#include <cmath>

#include "core/log.hpp"
#include "engine/display/image.hpp"

namespace vantrel::sliceImage {

namespace {

double num(const Value& record, const char* key, double fallback = 0) {
  const Value& v = field(record, key);
  return v.is_number() ? v.get<double>() : fallback;
}

}  // namespace

// The cuts are worked out in the picture's own units and turned into pixels only for the source
// rectangles. A missing or non-text imageName counts as an empty name.
std::shared_ptr<engine::Group> newImage(engine::Display& display, Log& log, const Value& d) {
  const Value& nameValue = field(d, "imageName");
  const std::string name = nameValue.is_string() ? nameValue.get<std::string>() : "";
  const auto actual = display.resolveSuffixed(name, engine::Folder::Resource);
  auto bitmap = actual ? display.loadBitmap(*actual, engine::Folder::Resource) : nullptr;
  if (!bitmap) {
    log.write("SLICE", "ERROR: Image not found " + name, 2);
    return nullptr;
  }
  const Value& def = field(d, "defaultSize");
  const Value& size = field(d, "newSize");
  // Each side falls back to the bitmap's pixel count on its own when defaultSize lacks it.
  const double W = num(def, "w", bitmap->width()), H = num(def, "h", bitmap->height());
  // These are cut positions measured from the top left, not border widths: W = 100, left = 20 and
  // right = 80 give columns of 20, 60 and 20.
  const double l = num(d, "left"), r = num(d, "right"), t = num(d, "top"), b = num(d, "bottom");
  const double ax = num(d, "anchorX", 0.5), ay = num(d, "anchorY", 0.5);
  const double nw = num(size, "w", W), nh = num(size, "h", H);
  // Pixels of the loaded picture per unit of its own size (a "@2x" file has 2).
  const double px = W > 0 ? bitmap->width() / W : 1, py = H > 0 ? bitmap->height() / H : 1;

  // A source area in picture units, before any stretching.
  struct Piece {
    double x, y, w, h;
  };
  std::array<Piece, 9> p = {{{0, 0, l, t},
                             {l, 0, r - l, t},
                             {r, 0, W - r, t},
                             {0, t, l, b - t},
                             {l, t, r - l, b - t},
                             {r, t, W - r, b - t},
                             {0, b, l, H - b},
                             {l, b, r - l, H - b},
                             {r, b, W - r, H - b}}};
  // Drawn sizes are kept apart from p, because the source rectangles below still need the
  // unstretched cuts.
  std::array<double, 9> w{}, h{};
  for (std::size_t i = 0; i < 9; ++i) {
    w[i] = p[i].w;
    h[i] = p[i].h;
  }
  double dw = nw - W;
  // The centre column shrinks to zero at most. With W = 100, a centre of 60 and a new width of 30,
  // dw goes from -70 to -60.
  if (w[4] + dw < 0) dw = -w[4];
  const double dh = nh - H;
  for (int i : {1, 4, 7}) w[i] += dw;
  for (int i : {3, 4, 5}) h[i] += dh;

  // The group's origin is the anchor point, so this offset leads from it to the centre piece:
  // width 200 with anchorX 0 gives cx = 100, with 0.5 it gives 0.
  const double cx = nw / 2 - ax * nw, cy = nh / 2 - ay * nh;
  const double hw = w[4] / 2, hh = h[4] / 2;
  // Anchor point of each piece and where it goes, edge to edge around the centre.
  const std::array<std::array<double, 4>, 9> place = {{{1, 1, cx - hw, cy - hh},
                                                       {0.5, 1, cx, cy - hh},
                                                       {0, 1, cx + hw, cy - hh},
                                                       {1, 0.5, cx - hw, cy},
                                                       {0.5, 0.5, cx, cy},
                                                       {0, 0.5, cx + hw, cy},
                                                       {1, 0, cx - hw, cy + hh},
                                                       {0.5, 0, cx, cy + hh},
                                                       {0, 0, cx + hw, cy + hh}}};
  auto group = engine::Group::create();
  for (std::size_t i = 0; i < 9; ++i) {
    const engine::PixelRect source{
        static_cast<int>(std::lround(p[i].x * px)), static_cast<int>(std::lround(p[i].y * py)),
        static_cast<int>(std::lround(p[i].w * px)), static_cast<int>(std::lround(p[i].h * py))};
    // The source keeps the original cut while w and h carry the new size; the difference between
    // them is the stretch.
    auto piece = engine::Image::create(bitmap, source, w[i], h[i]);
    piece->anchorX = place[i][0];
    piece->anchorY = place[i][1];
    piece->x = place[i][2];
    piece->y = place[i][3];
    group->insert(piece);
  }
  return group;
}

void changeSize(engine::Transitions& transitions, engine::Group& pieces, double size, double time,
                const std::string& direction, std::function<void()> onComplete) {
  // A group without all nine pieces is left alone, and onComplete is not called.
  if (pieces.numChildren() < 9) return;
  auto piece = [&](int n) { return pieces.childAt(static_cast<std::size_t>(n - 1)); };
  // Totals are summed across the middle row and the middle column, so they reflect the current
  // size, including earlier resizes.
  const double totalW = std::fabs(piece(4)->width()) + std::fabs(piece(5)->width()) + std::fabs(piece(6)->width());
  const double totalH = std::fabs(piece(2)->height()) + std::fabs(piece(5)->height()) + std::fabs(piece(8)->height());
  const double dh = size - totalH;
  double dw = size - totalW;
  // Keeps the centre at least 1 wide: with a centre of 60, a dw of -70 becomes -59.
  if (piece(5)->width() + dw < 1) dw = 1 - piece(5)->width();

  const bool vertical = direction == "top" || direction == "bottom";
  // One piece carries onComplete so that it is not called once per moving piece. Piece 6 moves in
  // both vertical cases and piece 5 in both horizontal ones.
  const int completer = vertical ? 6 : 5;
  auto move = [&](int n, const char* axis, double by, const char* sizeKey, double grow) {
    auto object = piece(n);
    engine::TransitionParams params;
    params.time = time;
    // Targets are absolute values, taken from where the piece stands now.
    if (by != 0) params.properties[axis] = (axis[0] == 'x' ? object->x : object->y) + by;
    if (sizeKey) params.properties[sizeKey] = (sizeKey[0] == 'w' ? object->width() : object->height()) + grow;
    if (n == completer) params.onComplete = onComplete;
    // A piece with nothing to change gets no transition, unless it has to report completion.
    if (!params.properties.empty() || params.onComplete) transitions.to(object, std::move(params));
  };
  // The middle row is anchored at its centre, so growing by dh needs a shift of half that to hold
  // the opposite edge. For dh = 40 it grows 40 and rises 20, the top row rises 40 and the bottom
  // row stays.
  if (direction == "top") {
    for (int n : {1, 2, 3}) move(n, "y", -dh, nullptr, 0);
    for (int n : {4, 5, 6}) move(n, "y", -dh / 2, "height", dh);
  } else if (direction == "bottom") {
    for (int n : {4, 5, 6}) move(n, "y", dh / 2, "height", dh);
    for (int n : {7, 8, 9}) move(n, "y", dh, nullptr, 0);
  } else if (direction == "right") {
    for (int n : {2, 5, 8}) move(n, "x", dw / 2, "width", dw);
    for (int n : {3, 6, 9}) move(n, "x", dw, nullptr, 0);
  } else {
    for (int n : {2, 5, 8}) move(n, "x", -dw / 2, "width", dw);
    for (int n : {1, 4, 7}) move(n, "x", -dw, nullptr, 0);
  }
}

}  // namespace vantrel::sliceImage
