/*
 * Draws small scenes with the software renderer and checks single pixels of the result. Each test
 * builds a tree under a Scene's stage, calls draw to render it and read the picture back, and
 * looks pixels up by content position, so expectations can be written in content units. Sample
 * points sit clear of edges or a known distance from them, which keeps rounding out of the
 * results. Captures of single objects and the renderer that draws nothing are checked as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/display/fonts.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/render/renderer.hpp"
#include "render_support.hpp"

using namespace engine;
using namespace render_test;

namespace {

// Content 100 x 100 drawn at 2 output pixels per unit unless a case says otherwise.
struct Scene {
  // The size is in output pixels: 200 x 200 over 100 x 100 content gives a scale of 2 and no
  // margins.
  explicit Scene(int w = 200, int h = 200) : renderer(makeSoftwareRenderer(w, h)), stage(Group::createStage()) {}
  // Each call renders the tree as it stands, so a test can change objects and draw again.
  std::shared_ptr<Bitmap> draw() {
    renderer->render(*stage, settings);
    return renderer->readPixels();
  }
  // The output pixel under a content point.
  Rgba atContent(const Bitmap& b, double cx, double cy) const {
    // Uses the renderer's own viewport, so margins are counted: with 300 x 200 output the scale is
    // 2 and the left offset 50, and content x -20 lands on pixel 10. Rounding down rather than
    // toward zero keeps points left of the output from landing on pixel 0.
    const Viewport v = renderer->viewport(settings);
    return at(b, int(std::floor(v.offsetX + cx * v.scale)), int(std::floor(v.offsetY + cy * v.scale)));
  }
  // Inserts under the given parent, or the stage if there is none, and hands the same object back
  // so that it can be set up afterwards.
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> object, Group* parent = nullptr) {
    (parent ? *parent : *stage).insert(object);
    return object;
  }
  // x and y place the anchor, which is the centre unless a test changes it: 50, 50, 20, 10 covers
  // 40..60 by 45..55.
  std::shared_ptr<Rect> redRect(double x, double y, double w, double h, Group* parent = nullptr) {
    auto r = add(Rect::create(w, h), parent);
    r->x = x;
    r->y = y;
    r->setFillColor(1, 0, 0);
    return r;
  }

  DisplaySettings settings = contentOf(100, 100);
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<Group> stage;
};

// Checks just inside the corners and the middle of a content rectangle, and
// just outside each side.
void expectFilledExactly(Scene& scene, const Bitmap& b, Bounds r, const Rgba& colour) {
  // Half a unit is one output pixel at scale 2. For a left edge at 40, pixel 80 is the first one
  // inside; the samples fall on pixels 81 and 79, so an edge that is off by two pixels or more is
  // caught.
  const double in = 0.5, out = 0.5;
  const double mx = (r.xMin + r.xMax) / 2, my = (r.yMin + r.yMax) / 2;
  for (Point p : std::vector<Point>{{r.xMin + in, r.yMin + in},
                                    {r.xMax - in, r.yMin + in},
                                    {r.xMin + in, r.yMax - in},
                                    {r.xMax - in, r.yMax - in},
                                    {mx, my}}) {
    EXPECT_TRUE(scene.atContent(b, p.x, p.y).nearRgb(colour, 1))
        << "inside at " << p.x << "," << p.y << " " << scene.atContent(b, p.x, p.y);
  }
  for (Point p : std::vector<Point>{{r.xMin - out, my}, {r.xMax + out, my}, {mx, r.yMin - out}, {mx, r.yMax + out}}) {
    EXPECT_TRUE(scene.atContent(b, p.x, p.y).black())
        << "outside at " << p.x << "," << p.y << " " << scene.atContent(b, p.x, p.y);
  }
}

}  // namespace

TEST(RenderPlacement, RectLandsWhereTransformAndAnchorPutIt) {
  struct Case {
    const char* what;
    int outW, outH;
    double anchorX, anchorY, x, y, w, h, rotation, xScale;
    // Position of the group around the rectangle; the rectangle's own x and y are relative to it.
    Point parentAt;
    Bounds expected;  // content units
  };
  // Expected bounds follow from anchor, size and scale. With anchor 1, 1 at 90, 90 a 20 x 10
  // rectangle reaches back to 70, 80. An x scale of 2 makes a width of 10 cover 40..60. Turned by
  // 90 degrees about its centre, 40 x 10 becomes 10 wide and 40 high. The last two cases use a
  // wider output, where content stays centred and may also be drawn in the margin.
  const std::vector<Case> cases = {
      {"centre anchor", 200, 200, 0.5, 0.5, 50, 50, 20, 10, 0, 1, {0, 0}, {40, 45, 60, 55}},
      {"top-left anchor", 200, 200, 0, 0, 10, 20, 20, 10, 0, 1, {0, 0}, {10, 20, 30, 30}},
      {"bottom-right anchor", 200, 200, 1, 1, 90, 90, 20, 10, 0, 1, {0, 0}, {70, 80, 90, 90}},
      {"x scale", 200, 200, 0.5, 0.5, 50, 50, 10, 10, 0, 2, {0, 0}, {40, 45, 60, 55}},
      {"inside a moved group", 200, 200, 0.5, 0.5, 30, 50, 20, 10, 0, 1, {20, 0}, {40, 45, 60, 55}},
      {"rotated about its centre", 200, 200, 0.5, 0.5, 50, 50, 40, 10, 90, 1, {0, 0}, {45, 30, 55, 70}},
      // Clockwise on screen: the rectangle's width goes down, its height to the left.
      {"rotated about its corner", 200, 200, 0, 0, 50, 50, 40, 10, 90, 1, {0, 0}, {40, 50, 50, 90}},
      {"letterboxed", 300, 200, 0, 0, 10, 20, 20, 10, 0, 1, {0, 0}, {10, 20, 30, 30}},
      {"in the letterbox margin", 300, 200, 0, 0, -20, 40, 20, 10, 0, 1, {0, 0}, {-20, 40, 0, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene(c.outW, c.outH);
    auto group = scene.add(Group::create());
    group->x = c.parentAt.x;
    group->y = c.parentAt.y;
    auto r = scene.redRect(c.x, c.y, c.w, c.h, group.get());
    r->anchorX = c.anchorX;
    r->anchorY = c.anchorY;
    r->rotation = c.rotation;
    r->xScale = c.xScale;
    auto b = scene.draw();
    // The picture is dereferenced next, so a missing one has to end the test here.
    ASSERT_TRUE(b);
    expectFilledExactly(scene, *b, c.expected, kRed);
  }
}

TEST(RenderPlacement, OutsideTheContentAreaIsBlack) {
  Scene scene(300, 200);
  // Covers the content area exactly, so whatever lies in the margins isn't hidden by luck.
  auto full = scene.redRect(50, 50, 100, 100);
  auto b = scene.draw();
  ASSERT_TRUE(b);
  // The content takes pixels 50..250 of the 300, so 20 and 280 lie in the left and right margins.
  // Comparing with kBlack also demands that the margins are opaque.
  EXPECT_EQ(at(*b, 20, 100), kBlack);
  EXPECT_EQ(at(*b, 280, 100), kBlack);
  EXPECT_EQ(at(*b, 150, 100), kRed);
}

TEST(RenderAlpha, AlphaMultipliesDownTheTreeAndHiddenObjectsDrawNothing) {
  struct Case {
    const char* what;
    double groupAlpha;
    bool groupVisible;
    double alpha;
    bool visible;
    double fillAlpha;
    // White over black shows the product of the alphas directly: 0.5 * 0.5 * 255 = 63.75, so 64,
    // and 0.5 * 255 = 127.5, so 128.
    int grey;
  };
  const std::vector<Case> cases = {
      {"opaque", 1, true, 1, true, 1, 255},
      {"group and object halves", 0.5, true, 0.5, true, 1, 64},
      {"fill colour alpha", 1, true, 1, true, 0.5, 128},
      {"all three", 0.5, true, 1, true, 0.5, 64},
      {"object alpha 0", 1, true, 0, true, 1, 0},
      {"object invisible", 1, true, 1, false, 1, 0},
      {"group alpha 0", 0, true, 1, true, 1, 0},
      {"group invisible", 1, false, 1, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    auto group = scene.add(Group::create());
    group->alpha = c.groupAlpha;
    group->isVisible = c.groupVisible;
    auto r = scene.add(Rect::create(40, 40), group.get());
    r->x = r->y = 50;
    r->alpha = c.alpha;
    r->isVisible = c.visible;
    r->setFillColor(1, 1, 1, c.fillAlpha);
    auto b = scene.draw();
    ASSERT_TRUE(b);
    // A tolerance of 2 lets the alphas be rounded at each step down the tree or once at the end.
    EXPECT_TRUE(scene.atContent(*b, 50, 50).nearRgb({c.grey, c.grey, c.grey, 255}, 2)) << scene.atContent(*b, 50, 50);
  }
}

TEST(RenderClip, ChildrenDrawOnlyInsideTheClipAndNestedClipsIntersect) {
  Scene scene;
  auto outer = scene.add(Group::create());
  outer->x = outer->y = 30;
  // The clip is in the group's own units, so its position is added: 30 + 0 to 30 + 20.
  outer->clip = Bounds{0, 0, 20, 20};  // content 30..50
  // Centred on content 40, 40 and 60 wide, it would reach 10..70 without the clip.
  auto big = scene.redRect(10, 10, 60, 60, outer.get());
  auto b = scene.draw();
  ASSERT_TRUE(b);
  expectFilledExactly(scene, *b, {30, 30, 50, 50}, kRed);

  auto inner = scene.add(Group::create(), outer.get());
  inner->clip = Bounds{10, 10, 40, 40};  // content 40..70, but inside the outer clip
  // Centred on the inner group's origin at content 30, 30, it spans -20..80, so only the clips
  // bound what is seen. They overlap in 40..50.
  auto greenRect = scene.add(Rect::create(100, 100), inner.get());
  greenRect->setFillColor(0, 1, 0);
  b = scene.draw();
  const Rgba green{0, 255, 0, 255};
  for (Point p : std::vector<Point>{{40.5, 40.5}, {49.5, 49.5}, {45, 45}})
    EXPECT_EQ(scene.atContent(*b, p.x, p.y), green) << p.x << "," << p.y;
  // Inside the outer clip but outside the inner one, so the red below stays visible. 39.5 falls on
  // pixel 79, just before the inner clip begins at 80.
  for (Point p : std::vector<Point>{{35, 35}, {39.5, 45}, {45, 39.5}})
    EXPECT_EQ(scene.atContent(*b, p.x, p.y), kRed) << p.x << "," << p.y;
  // These two points are inside the inner clip and outside the outer one, so an inner clip that
  // replaced the outer one would paint them green.
  EXPECT_TRUE(scene.atContent(*b, 50.5, 45).black());
  EXPECT_TRUE(scene.atContent(*b, 60, 60).black());

  // Drawing goes on unclipped after the group.
  auto after = scene.redRect(80, 80, 10, 10);
  b = scene.draw();
  // This point lies outside both clips, so a clip left set after the group would hide it.
  EXPECT_EQ(scene.atContent(*b, 80, 80), kRed);
}

namespace {

// 20 x 20: the left half white, the right half black.
std::shared_ptr<Mask> halfMask() {
  // Opaque black to begin with; only the left ten columns are then painted white.
  auto bitmap = solid(20, 20, 0x000000ff);
  paint(*bitmap, 0, 0, 10, 20, 0xffffffff);
  return std::make_shared<Mask>(bitmap);
}

}  // namespace

TEST(RenderMask, ShowsUnderWhiteAndHidesUnderBlackAndOutside) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> build;
    std::vector<Point> shown, hidden;
  };
  // The 20 x 20 mask centred at 50, 50 covers 40..60, white up to 50 and black beyond. So 45 is
  // shown and 55 hidden. The point 30, 50 is still on the rectangle, which spans 20..80, but off
  // the mask, and must be hidden too.
  const std::vector<Case> cases = {
      {"centred on a rect",
       [](Scene& s) { s.redRect(50, 50, 60, 60)->setMask(halfMask()); },
       {{45, 50}, {41, 41}},
       {{55, 50}, {30, 50}, {45, 65}, {45, 35}}},
      {"moved by maskX",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 60, 60);
         r->setMask(halfMask());
         // The mask moves to 50..70 while the rectangle stays, so white now covers 50..60 and 65
         // falls under black.
         r->maskX = 10;
       },
       {{55, 50}},
       {{45, 50}, {65, 50}}},
      {"stretched by maskScaleX",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 60, 60);
         r->setMask(halfMask());
         // The mask stretches about its centre to 30..70, white over 30..50.
         r->maskScaleX = 2;
       },
       {{35, 50}, {45, 50}},
       {{55, 50}, {25, 50}}},
      {"turned by maskRotation",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 60, 60);
         r->setMask(halfMask());
         // Half a turn swaps the halves, so white lies right of 50 though the rectangle looks the
         // same.
         r->maskRotation = 180;
       },
       {{55, 50}},
       {{45, 50}}},
      {"turning with its object",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 60, 60);
         r->setMask(halfMask());
         // A clockwise quarter turn of the object carries the mask along: its white left half ends
         // on top, over y 40..50.
         r->rotation = 90;
       },
       {{50, 45}, {45, 45}},
       {{50, 55}, {45, 55}}},
      {"off-centre rect: centre of its bounds",
       [](Scene& s) {
         // Anchored at its corner, the rectangle spans 20..80. A mask hung on the anchor would sit
         // around 20, 20 and leave 45, 50 hidden.
         auto r = s.redRect(20, 20, 60, 60);
         r->anchorX = r->anchorY = 0;  // bounds centre at content (50, 50)
         r->setMask(halfMask());
       },
       {{45, 50}},
       {{55, 50}, {30, 30}}},
      {"group: at its origin",
       [](Scene& s) {
         auto g = s.add(Group::create());
         // A group's mask is centred on the group's origin, not on its children's bounds. White
         // therefore covers x 10..20, and 40, 40 is hidden though the rectangle reaches there.
         g->x = g->y = 20;
         s.redRect(0, 0, 60, 60, g.get());
         g->setMask(halfMask());  // content 10..30
       },
       {{15, 20}},
       {{25, 20}, {15, 35}, {40, 40}}},
      {"group: moved by maskX and maskY",
       [](Scene& s) {
         auto g = s.add(Group::create());
         g->x = g->y = 20;
         s.redRect(30, 30, 60, 60, g.get());
         g->setMask(halfMask());
         // Moves the mask's centre from the group's origin at 20 to content 50, so white covers
         // 40..50.
         g->maskX = g->maskY = 30;
       },
       {{45, 50}},
       {{55, 50}, {30, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    c.build(scene);
    auto b = scene.draw();
    ASSERT_TRUE(b);
    // Under pure white the colour has to come through exactly, hence no tolerance here.
    for (Point p : c.shown) EXPECT_EQ(scene.atContent(*b, p.x, p.y), kRed) << "shown at " << p.x << "," << p.y;
    for (Point p : c.hidden)
      EXPECT_TRUE(scene.atContent(*b, p.x, p.y).black())
          << "hidden at " << p.x << "," << p.y << " " << scene.atContent(*b, p.x, p.y);
  }
}

TEST(RenderMask, KeepsTranslucentColoursAndWeighsByLuminance) {
  struct Case {
    const char* what;
    std::uint32_t maskColour;
    double alpha;
    int grey;
  };
  // A mask weighs by brightness: 0x80 lets 128 of 255 through. The half-alpha object under white
  // must give 128 as well; applying its alpha twice, once into the masked layer and once onto the
  // screen, would give about 64.
  const std::vector<Case> cases = {
      {"white mask, half alpha object", 0xffffffff, 0.5, 128},
      {"grey mask, opaque object", 0x808080ff, 1, 128},
      {"white mask, opaque object", 0xffffffff, 1, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    auto g = scene.add(Group::create());
    g->x = g->y = 50;
    // Keeps the default fill, which is white, so the grey seen is the alpha times the mask's
    // weight.
    auto r = scene.add(Rect::create(30, 30), g.get());
    r->alpha = c.alpha;
    g->setMask(std::make_shared<Mask>(solid(40, 40, c.maskColour)));
    auto b = scene.draw();
    ASSERT_TRUE(b);
    EXPECT_TRUE(scene.atContent(*b, 50, 50).nearRgb({c.grey, c.grey, c.grey, 255}, 3)) << scene.atContent(*b, 50, 50);
    // The rectangle ends at 65, so nothing may be drawn here.
    EXPECT_TRUE(scene.atContent(*b, 70, 50).black());
  }
}

TEST(RenderMask, NestedMasksBothApply) {
  Scene scene;
  auto outer = scene.add(Group::create());
  outer->x = outer->y = 50;
  outer->setMask(std::make_shared<Mask>(solid(40, 40, 0xffffffff)));  // content 30..70
  // Spans content 10..90, wider than the outer mask, so that mask decides where it ends.
  auto r = scene.redRect(0, 0, 80, 80, outer.get());
  r->setMask(halfMask());
  r->maskScaleX = r->maskScaleY = 4;  // content 10..90, white left of 50
  auto b = scene.draw();
  ASSERT_TRUE(b);
  // 35 lies under the white of both masks. The two points after it each pass one mask and fail the
  // other, so both have to be applied.
  EXPECT_EQ(scene.atContent(*b, 35, 50), kRed);
  EXPECT_TRUE(scene.atContent(*b, 20, 50).black());  // outside the outer mask
  EXPECT_TRUE(scene.atContent(*b, 60, 50).black());  // under the inner mask's black half
}

TEST(RenderShapes, ConcavePolygonsFillOnlyTheirInside) {
  struct Case {
    const char* what;
    std::vector<Point> vertices;
    std::vector<Point> filled, empty;  // content points (polygon's top-left at 30, 30)
  };
  // y grows downward, so angle pi/2 points down. The arc runs from there over the left and the top
  // to the right, 25 points plus the centre, and leaves the lower right quarter open.
  std::vector<Point> pie{{20, 20}};  // three quarters of a disc, from the centre
  for (int i = 0; i <= 24; ++i) {
    const double t = M_PI / 2 + 1.5 * M_PI * i / 24;  // from the bottom round to the right
    pie.push_back({20 + 20 * std::cos(t), 20 + 20 * std::sin(t)});
  }
  // The empty points of the concave shapes lie within their bounds and mostly within their convex
  // outline, so a fill that ignored the notches would paint them. In the L, content 45, 45 is
  // local 15, 15, just past the arms that are 10 thick.
  const std::vector<Case> cases = {
      {"L shape",
       {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}},
       {{65, 35}, {35, 65}, {35, 35}},
       {{55, 55}, {65, 65}, {45, 45}}},
      {"pie slice of three quarters", pie, {{40, 55}, {40, 40}, {55, 45}, {45, 35}}, {{58, 58}, {52, 65}, {65, 52}}},
      {"convex hexagon",
       {{10, 0}, {30, 0}, {40, 20}, {30, 40}, {10, 40}, {0, 20}},
       {{50, 50}, {33, 50}, {67, 50}, {45, 32}},
       {{31, 31}, {69, 69}, {31, 69}}},
      {"clockwise arrow",
       {{0, 20}, {20, 0}, {40, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}},
       {{50, 40}, {50, 65}},
       {{35, 65}, {65, 65}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    auto p = scene.add(Polygon::create(c.vertices));
    // With the anchor at the corner, local 0, 0 of each shape lands on content 30, 30.
    p->anchorX = p->anchorY = 0;
    p->x = p->y = 30;
    p->setFillColor(1, 0, 0);
    auto b = scene.draw();
    ASSERT_TRUE(b);
    for (Point q : c.filled) EXPECT_EQ(scene.atContent(*b, q.x, q.y), kRed) << "filled at " << q.x << "," << q.y;
    for (Point q : c.empty) EXPECT_TRUE(scene.atContent(*b, q.x, q.y).black()) << "empty at " << q.x << "," << q.y;
  }
}

TEST(RenderShapes, StrokesLinesRoundedCornersAndCircles) {
  Scene scene;
  auto box = scene.redRect(30, 30, 40, 40);  // content 10..50
  // Half the width falls on each side of the edge, so the left side at x 10 is blue from 8 to 12.
  box->strokeWidth = 4;
  box->setStrokeColor(0, 0, 1);
  // The third argument is the corner radius. The upper left arc is centred on 70, 70; the point
  // 61, 61 is about 12.7 away from it, beyond the radius of 10.
  auto rounded = scene.add(Rect::create(30, 30, 10));
  rounded->x = rounded->y = 75;  // content 60..90
  rounded->setFillColor(0, 1, 0);
  // Left at position 0, 0, so its points are content coordinates as they stand.
  auto line = scene.add(Line::create({{10, 80}, {50, 80}, {50, 95}}));
  line->strokeWidth = 4;
  line->setStrokeColor(1, 1, 0);
  auto circle = scene.add(Circle::create(10));
  circle->x = 80;
  circle->y = 25;
  circle->setFillColor(1, 1, 1);

  auto b = scene.draw();
  ASSERT_TRUE(b);
  const Rgba blue{0, 0, 255, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255}, white{255, 255, 255, 255};
  // The stroke straddles the edge.
  EXPECT_EQ(scene.atContent(*b, 9, 30), blue);
  EXPECT_EQ(scene.atContent(*b, 11, 30), blue);
  // The bottom edge is at 50, so its stroke covers 48..52.
  EXPECT_EQ(scene.atContent(*b, 30, 51), blue);
  EXPECT_EQ(scene.atContent(*b, 30, 30), kRed);
  EXPECT_TRUE(scene.atContent(*b, 7, 30).black());
  // Rounded corners leave the corner empty but the sides full.
  EXPECT_TRUE(scene.atContent(*b, 61, 61).black());
  EXPECT_EQ(scene.atContent(*b, 75, 61), green);
  EXPECT_EQ(scene.atContent(*b, 61, 75), green);
  // A polyline of two segments.
  EXPECT_EQ(scene.atContent(*b, 30, 80), yellow);
  EXPECT_EQ(scene.atContent(*b, 50, 90), yellow);
  // A width of 4 about y 80 ends at 82, so 83 is already clear.
  EXPECT_TRUE(scene.atContent(*b, 30, 83).black());
  // A circle is round.
  EXPECT_EQ(scene.atContent(*b, 80, 25), white);
  // The circle reaches from 15 to 35 in y. Straight up, 16 is 9 from the centre and inside; the
  // point 72, 17 below is within the bounds but about 11.3 away.
  EXPECT_EQ(scene.atContent(*b, 80, 16), white);
  EXPECT_TRUE(scene.atContent(*b, 72, 17).black());
}

TEST(RenderImage, ImagesDrawTheirSourceRectTintedUnderAnyTransform) {
  // Left half red, right half blue; the image shows only the right half.
  auto bitmap = solid(8, 4, 0xff0000ff);
  paint(*bitmap, 4, 0, 4, 4, 0x0000ffff);
  Scene scene;
  // The source rectangle is in bitmap pixels and the last two numbers are the drawn size, so 4 x 4
  // blue texels are stretched over content 20..40.
  auto image = scene.add(Image::create(bitmap, {4, 0, 4, 4}, 20, 20));
  image->x = image->y = 30;
  auto full = scene.add(Image::create(bitmap, {0, 0, 8, 4}, 40, 20));
  full->x = full->y = 70;
  full->rotation = 180;  // blue now on the left
  full->setFillColor(1, 1, 1, 1);
  // White texels take on the fill colour, since the tint multiplies each channel.
  auto tinted = scene.add(Image::create(solid(2, 2, 0xffffffff), {0, 0, 2, 2}, 10, 10));
  tinted->x = 10;
  tinted->y = 90;
  tinted->setFillColor(0, 1, 0);
  auto b = scene.draw();
  ASSERT_TRUE(b);
  const Rgba blue{0, 0, 255, 255};
  // 22 is near the edge shared with the red half; red leaking in from outside the source rectangle
  // would show here.
  EXPECT_EQ(scene.atContent(*b, 22, 30), blue);
  EXPECT_EQ(scene.atContent(*b, 38, 30), blue);
  EXPECT_TRUE(scene.atContent(*b, 41, 30).black());
  EXPECT_EQ(scene.atContent(*b, 55, 70), blue);
  EXPECT_EQ(scene.atContent(*b, 85, 70), kRed);
  EXPECT_EQ(scene.atContent(*b, 10, 90), (Rgba{0, 255, 0, 255}));
}

TEST(RenderImage, TurnedImagesKeepTheirPictureOpaqueOrTranslucent) {
  auto bitmap = solid(8, 4, 0xff0000ff);
  paint(*bitmap, 4, 0, 4, 4, 0x0000ffff);
  // Both alphas are tried because a turned picture has to come out right with and without
  // blending.
  for (double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    Scene scene;
    // A 40 x 20 picture turned by 90 degrees covers x 40..60 and y 30..70.
    auto image = scene.add(Image::create(bitmap, {0, 0, 8, 4}, 40, 20));
    image->x = image->y = 50;
    image->rotation = 90;  // the red left half ends on top
    image->alpha = alpha;
    auto b = scene.draw();
    ASSERT_TRUE(b);
    // Half alpha over black leaves half the channel, 127.5, taken as 128.
    const int full = alpha == 1.0 ? 255 : 128;
    EXPECT_TRUE(scene.atContent(*b, 50, 35).nearRgb({full, 0, 0, 255}, 2)) << scene.atContent(*b, 50, 35);
    EXPECT_TRUE(scene.atContent(*b, 50, 65).nearRgb({0, 0, full, 255}, 2)) << scene.atContent(*b, 50, 65);
    // On the picture if it weren't turned, and clear of it once it is.
    EXPECT_TRUE(scene.atContent(*b, 35, 50).black());
    EXPECT_TRUE(scene.atContent(*b, 50, 25).black());
  }
}

// Turned pictures: filtered, so edges are smooth, and on premultiplied colour, so
// clear texels (transparent black in most picture files) never darken an edge.
TEST(RenderImage, TurnedPicturesHaveSmoothEdgesWithoutADarkOutline) {
  struct Case {
    const char* what;
    std::shared_ptr<Bitmap> picture;
  } cases[] = {{"opaque square", solid(16, 16, 0xff0000ff)}, {"square on clear black texels", solid(16, 16, 0)}};
  // The red square keeps a border of four clear texels, so its edge lies inside the picture and is
  // made by filtering between texels.
  paint(*cases[1].picture, 4, 4, 8, 8, 0xff0000ff);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    // A default rectangle is white and covers the whole content.
    auto paper = scene.add(Rect::create(100, 100));
    paper->x = paper->y = 50;
    auto image = scene.add(Image::create(c.picture, {0, 0, 16, 16}, 48, 48));
    image->x = image->y = 50;
    image->rotation = 30;
    auto b = scene.draw();
    ASSERT_TRUE(b);
    EXPECT_TRUE(scene.atContent(*b, 50, 50).nearRgb(kRed, 1)) << scene.atContent(*b, 50, 50);
    // Halfway between opaque red and clear black, filtering straight colour gives red 128 at half
    // alpha, and over white 128 / 2 + 255 / 2, about 191: a dark rim. Premultiplied colour keeps
    // red at 255.
    int darkened = 0, partial = 0;
    for (int y = 0; y < b->height(); ++y) {
      for (int x = 0; x < b->width(); ++x) {
        const Rgba p = at(*b, x, y);
        darkened += p.r < 245;  // red over white keeps its red channel whole
        // Green is 255 on the paper and 0 on the picture, so a value in between marks a blended
        // edge pixel.
        partial += p.g > 40 && p.g < 215;
      }
    }
    EXPECT_EQ(darkened, 0);
    EXPECT_GT(partial, 100) << "edges step from red to white with nothing between";
  }
}

TEST(RenderText, TextDrawsInsideItsBoundsInItsFillColour) {
  // Declared before the scene, so it is destroyed after the text made from it.
  FontRegistry fonts;
  Scene scene;
  auto text = scene.add(Text::create(fonts, {"Hello", "", 20}));
  text->x = text->y = 50;
  text->setFillColor(1, 0, 0);
  // Guards against an empty measurement, which would make the bounds check below meaningless.
  ASSERT_GT(text->width(), 10);
  auto b = scene.draw();
  ASSERT_TRUE(b);
  const Viewport v = scene.renderer->viewport(scene.settings);
  Bounds cb = text->contentBounds();
  // One output pixel of slack for the edge rounding of the quad.
  cb = {cb.xMin - 1 / v.scale, cb.yMin - 1 / v.scale, cb.xMax + 1 / v.scale, cb.yMax + 1 / v.scale};
  int inside = 0, outside = 0, offColour = 0;
  for (int y = 0; y < b->height(); ++y) {
    for (int x = 0; x < b->width(); ++x) {
      const Rgba c = at(*b, x, y);
      if (c.black()) continue;
      // Maps the pixel's centre back to content units, the reverse of atContent: pixel 100 gives
      // 100.5 / 2 = 50.25.
      const double cx = (x + 0.5 - v.offsetX) / v.scale, cy = (y + 0.5 - v.offsetY) / v.scale;
      if (cb.contains({cx, cy}))
        ++inside;
      else
        ++outside;
      // Smoothed glyph edges are darker reds, so green and blue must stay 0 even there.
      if (c.g != 0 || c.b != 0) ++offColour;
    }
  }
  // Without this lower limit a blank picture would pass the two checks after it.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(offColour, 0);

  // A new text replaces the picture.
  text->setText("");
  // The same object is drawn again, so a picture kept from the old string would show up here.
  b = scene.draw();
  EXPECT_TRUE(scene.atContent(*b, 50, 50).black());
}

TEST(RenderCapture, CaptureCropsToContentBoundsOnTransparency) {
  Scene scene;
  auto group = scene.add(Group::create());
  auto rect = scene.redRect(10, 10, 30, 20, group.get());
  // The rectangle now spans 10..40 by 10..30.
  rect->anchorX = rect->anchorY = 0;
  auto circle = scene.add(Circle::create(10), group.get());
  circle->x = circle->y = 80;
  circle->setFillColor(0, 0, 1, 0.5);

  auto r = scene.renderer->captureObject(*rect, scene.settings);
  ASSERT_TRUE(r);
  // 30 x 20 units at scale 2 make 60 x 40 pixels, and both opposite corners must be red, so the
  // crop has no spare border.
  EXPECT_EQ(r->width(), 60);
  EXPECT_EQ(r->height(), 40);
  EXPECT_EQ(at(*r, 0, 0), kRed);
  EXPECT_EQ(at(*r, 59, 39), kRed);

  auto c = scene.renderer->captureObject(*circle, scene.settings);
  ASSERT_TRUE(c);
  // The disc's bounds are 20 units wide, radius 10 on each side.
  EXPECT_EQ(c->width(), 40);
  EXPECT_EQ(c->height(), 40);
  EXPECT_EQ(at(*c, 0, 0).a, 0);  // outside the disc: transparent, not black
  // Straight alpha: the colour stays full, the alpha carries the half.
  EXPECT_TRUE(at(*c, 20, 20).near({0, 0, 255, 128}, 2)) << at(*c, 20, 20);

  auto g = scene.renderer->captureObject(*group, scene.settings);
  ASSERT_TRUE(g);
  // The rectangle begins at 10 and the disc ends at 90, so the group is 80 units or 160 pixels
  // wide.
  EXPECT_EQ(g->width(), 160);  // content 10..90
  EXPECT_EQ(g->height(), 160);
  EXPECT_EQ(at(*g, 1, 1), kRed);
  // Pixel 150, 1 is about content 85, 10, right of the rectangle and above the disc, where nothing
  // was drawn.
  EXPECT_EQ(at(*g, 150, 1).a, 0);

  // The capture leaves the next frame as it was.
  auto frame = scene.draw();
  EXPECT_EQ(scene.atContent(*frame, 20, 20), kRed);
  // Between the rectangle and the disc, so black unless the capture left something behind.
  EXPECT_TRUE(scene.atContent(*frame, 60, 20).black());

  // A group without children has no area to crop to, and the answer is an empty pointer.
  EXPECT_FALSE(scene.renderer->captureObject(*Group::create(), scene.settings));
}

TEST(RenderRobustness, DegenerateAndExtremeObjectsNeitherCrashNorSpill) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> build;
    // Whether content 50, 50 must come out pure red, and below it whether the sampled corners must
    // too.
    bool fillsCentre;
    bool fillsAll = false;
  };
  const std::vector<Case> cases = {
      {"empty rect", [](Scene& s) { s.redRect(50, 50, 0, 0); }, false},
      {"polygon of two points",
       [](Scene& s) {
         s.add(Polygon::create({{0, 0}, {10, 10}}));
       },
       false},
      {"collinear polygon",
       [](Scene& s) {
         s.add(Polygon::create({{0, 0}, {10, 10}, {20, 20}, {5, 5}}));
       },
       false},
      {"repeated points",
       [](Scene& s) {
         // Doubled points make edges of no length, and the last point closes the shape a second
         // time; the square must still fill.
         auto p = s.add(Polygon::create({{0, 0}, {0, 0}, {40, 0}, {40, 40}, {40, 40}, {0, 40}, {0, 0}}));
         p->x = p->y = 50;
         p->setFillColor(1, 0, 0);
       },
       true},
      {"self-crossing bow tie",
       [](Scene& s) {
         // The two diagonals cross at local 20, 20, which lands on content 50, 50, and that point
         // must not come out red.
         auto p = s.add(Polygon::create({{0, 0}, {40, 40}, {40, 0}, {0, 40}}));
         p->x = p->y = 50;
         p->setFillColor(1, 0, 0);
       },
       false},
      {"line of one point",
       [](Scene& s) {
         s.add(Line::create({{10, 10}}));
       },
       false},
      {"zero mask scale",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 40, 40);
         r->setMask(halfMask());
         // A mask scaled to no width covers nothing, so it hides the whole object.
         r->maskScaleX = 0;
       },
       false},
      {"huge turned rect",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 10, 10);
         // 10 units become 1e8, so the corners of the output are deep inside even when the square
         // is turned.
         r->xScale = r->yScale = 1e7;
         r->rotation = 45;
       },
       true, true},
      {"huge axis-aligned rect with a mask",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 10, 10);
         // The mask scales with its object: 4 * 1e-11 * 1e12 = 40 units, covering 30..70. The
         // centre shows and the corners don't, though the rectangle covers them.
         r->xScale = r->yScale = 1e12;
         r->setMask(std::make_shared<Mask>(solid(4, 4, 0xffffffff)));
         r->maskScaleX = r->maskScaleY = 1e-11;  // 40 content units wide
       },
       true, false},
      {"not-a-number rotation",
       [](Scene& s) {
         auto r = s.redRect(50, 50, 10, 10);
         // No position can be worked out from this, so the object must draw nothing.
         r->rotation = std::nan("");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    c.build(scene);
    auto b = scene.draw();
    ASSERT_TRUE(b);
    EXPECT_EQ(scene.atContent(*b, 50, 50) == kRed, c.fillsCentre) << scene.atContent(*b, 50, 50);
    // One unit in from three corners, which is where a badly cut shape would spill.
    for (Point corner : {Point{1, 1}, Point{99, 99}, Point{1, 99}}) {
      const Rgba got = scene.atContent(*b, corner.x, corner.y);
      EXPECT_EQ(got == kRed, c.fillsAll) << corner.x << "," << corner.y << " " << got;
    }
  }
}

TEST(RenderRobustness, GeometryReachingFarOffTheOutputIsCutNotBent) {
  Scene scene;
  // At x 99 the middle of the line is at y 50.99. Clamping the far end to the content on each axis
  // separately would aim it at 100, 100 and put it near y 99.5 instead.
  auto line = scene.add(Line::create({{0, 50}, {1e6, 50 + 1e4}}));  // a slope of 1/100
  line->strokeWidth = 4;
  line->setStrokeColor(1, 0, 0);
  auto b = scene.draw();
  ASSERT_TRUE(b);
  EXPECT_EQ(scene.atContent(*b, 10, 50), kRed);
  // Red only if the slope survived the cut: the stroke covers about 49 to 53 here.
  EXPECT_EQ(scene.atContent(*b, 99, 51), kRed);
  EXPECT_TRUE(scene.atContent(*b, 99, 60).black());
  EXPECT_TRUE(scene.atContent(*b, 50, 99).black());
}

TEST(RenderNull, NullRendererDrawsNothingButKnowsItsViewport) {
  auto renderer = makeNullRenderer(300, 200);
  auto stage = Group::createStage();
  auto rect = Rect::create(10, 10);
  stage->insert(rect);
  const DisplaySettings settings = contentOf(100, 100);
  renderer->render(*stage, settings);
  // With no picture to read, the null renderer returns an empty pointer here and for captures.
  EXPECT_FALSE(renderer->readPixels());
  EXPECT_FALSE(renderer->captureObject(*rect, settings));
  const Viewport v = renderer->viewport(settings);
  // The smaller of 300 / 100 and 200 / 100 is the scale, and the 100 pixels left over in width are
  // split into 50 on each side.
  EXPECT_DOUBLE_EQ(v.scale, 2);
  EXPECT_DOUBLE_EQ(v.offsetX, 50);
}
