// GCC 12's optimiser sees an overlapping copy inside std::string assignment
// here, a known false positive in libstdc++ (Release builds only).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <functional>
#include <string>
#include <vector>

#include "engine/display/image.hpp"
#include "input_fixture.hpp"

namespace engine::test {
namespace {

// One row of the table: build fills an empty stage, point is probed, and the names hit must equal
// expected exactly, so an extra, missing or misordered name fails the row. An empty list means
// that nothing may be hit.
struct HitCase {
  const char* what;
  std::function<void(Group& stage)> build;
  Point point;
  std::vector<std::string> expected;  // names, front to back
};

std::shared_ptr<Rect> a(Group& parent) { return InputTest::square(parent, "a", 50, 50); }  // covers 0..100

std::shared_ptr<Mask> mask(int w, int h) { return std::make_shared<Mask>(Bitmap::blank(w, h)); }

class HitTest : public InputTest {
 public:
  static const std::vector<HitCase>& cases() {
    static const std::vector<HitCase> all = {
        {"plain", [](Group& s) { a(s); }, {10, 10}, {"a"}},
        {"outside", [](Group& s) { a(s); }, {101, 50}, {}},
        {"edge counts", [](Group& s) { a(s); }, {100, 100}, {"a"}},
        {"invisible", [](Group& s) { a(s)->isVisible = false; }, {10, 10}, {}},
        {"alpha 0", [](Group& s) { a(s)->alpha = 0; }, {10, 10}, {}},
        {"hit-testable invisible",
         [](Group& s) {
           auto r = a(s);
           r->isVisible = false;
           // The flag lets an object that is not drawn still be hit; the same scene without it is
           // the row "invisible", which expects nothing.
           r->isHitTestable = true;
         },
         {10, 10},
         {"a"}},
        {"hit-testable alpha 0",
         [](Group& s) {
           auto r = a(s);
           r->alpha = 0;
           r->isHitTestable = true;
         },
         {10, 10},
         {"a"}},
        {"invisible parent",
         [](Group& s) {
           auto g = group(s, "g");
           g->isVisible = false;
           a(*g);
         },
         {10, 10},
         {}},
        {"alpha 0 grandparent",
         [](Group& s) {
           auto g = group(s, "g");
           g->alpha = 0;
           // The square and inner keep their own alpha, yet neither can be hit: an ancestor at
           // alpha 0 shuts out the whole branch, however deep.
           a(*group(*g, "inner"));
         },
         {10, 10},
         {}},
        {"invisible parent, hit-testable child only",
         [](Group& s) {
           auto g = group(s, "g");
           g->isVisible = false;
           // The child's flag overrides only its own visibility, so the hidden group still keeps
           // the point from reaching it.
           a(*g)->isHitTestable = true;
         },
         {10, 10},
         {}},
        {"hit-testable invisible parent",
         [](Group& s) {
           auto g = group(s, "g");
           g->isVisible = false;
           // On the group itself the flag opens the way to its children; the square needs none,
           // being visible.
           g->isHitTestable = true;
           a(*g);
         },
         {10, 10},
         {"a"}},
        {"inside clip",
         [](Group& s) {
           auto g = group(s, "g");
           g->clip = Bounds{0, 0, 50, 50};
           a(*g);
         },
         {25, 25},
         {"a"}},
        {"clipped away",
         [](Group& s) {
           auto g = group(s, "g");
           g->clip = Bounds{0, 0, 50, 50};
           a(*g);
         },
         {75, 75},
         {}},
        {"clip in the group's own frame",
         [](Group& s) {
           auto g = group(s, "g");
           // The clip moves with the group and spans 200..250 on the stage, so 225 is inside. Read
           // in stage coordinates it would end at 50 and the point would miss.
           g->x = 200;
           g->clip = Bounds{0, 0, 50, 50};
           square(*g, "a", 50, 50);
         },
         {225, 25},
         {"a"}},
        {"rotated: long side now vertical",
         [](Group& s) {
           auto r = Rect::create(100, 20);
           r->name = "a";
           r->x = r->y = 100;
           // The turn swaps the extents: 50..150 by 90..110 becomes 90..110 by 50..150. The point
           // (140, 100) would hit only the unrotated rectangle.
           r->rotation = 90;
           s.insert(r);
         },
         {140, 100},
         {}},
        {"rotated: inside after turning",
         [](Group& s) {
           auto r = Rect::create(100, 20);
           r->name = "a";
           r->x = r->y = 100;
           r->rotation = 90;
           s.insert(r);
         },
         {100, 140},
         {"a"}},
        {"scaled wider", [](Group& s) { square(s, "a", 100, 100, 10)->xScale = 4; }, {118, 100}, {"a"}},
        {"scaled wider, not taller", [](Group& s) { square(s, "a", 100, 100, 10)->xScale = 4; }, {100, 108}, {}},
        {"scaled and moved group",
         [](Group& s) {
           auto g = group(s, "g");
           g->x = 200;
           // The scale applies before the group's offset: 10..20 becomes 20..40, which x then
           // moves to 220..240 while y leaves it alone. The probe lies 2 units inside the far
           // corner.
           g->xScale = g->yScale = 2;
           auto r = square(*g, "a", 10, 10, 10);
           r->anchorX = r->anchorY = 0;  // covers 10..20 in the group, 220..240 on screen
         },
         {238, 38},
         {"a"}},
        {"scaled to nothing", [](Group& s) { a(s)->xScale = 0; }, {50, 50}, {}},
        {"circle: inside the radius",
         [](Group& s) {
           auto c = Circle::create(10);
           c->name = "c";
           c->x = c->y = 50;
           s.insert(c);
         },
         {57, 57},
         {"c"}},
        {"circle: corner of its box is outside",
         [](Group& s) {
           // The point is 8 off on both axes, about 11.3 from the centre: outside the radius of 10
           // but inside the 40..60 box, so testing the box alone would give a hit. In the row
           // before, 7 off on both is about 9.9 and counts.
           auto c = Circle::create(10);
           c->name = "c";
           c->x = c->y = 50;
           s.insert(c);
         },
         {58, 58},
         {}},
        {"masked: inside the mask",
         [](Group& s) {
           auto r = a(s);
           r->setMask(mask(20, 20));
           r->maskX = 30;
         },
         {85, 55},
         {"a"}},
        {"masked: object but not mask",
         [](Group& s) {
           auto r = a(s);
           r->setMask(mask(20, 20));
           // The mask now covers 70..90 across. The point is the very middle of the square, but a
           // hit needs the object and its mask both.
           r->maskX = 30;
         },
         {50, 50},
         {}},
        {"masked, anchored at a corner: the mask sits on the centre",
         [](Group& s) {
           auto r = a(s);
           r->anchorX = r->anchorY = 0;  // now covers 50..150
           // The mask is centred on (100, 100), the middle of the square, and covers 90..110 both
           // ways.
           r->setMask(mask(20, 20));
         },
         {100, 100},
         {"a"}},
        {"masked, anchored at a corner: not at the anchor",
         [](Group& s) {
           auto r = a(s);
           r->anchorX = r->anchorY = 0;
           // A mask centred on the anchor at (50, 50) would cover 40..60 and let (55, 55) through,
           // so this row tells the two placements apart.
           r->setMask(mask(20, 20));
         },
         {55, 55},
         {}},
        {"masked group with scaled mask",
         [](Group& s) {
           auto g = group(s, "g");
           g->setMask(mask(20, 20));
           // Unscaled, the mask would reach only 10 units, so the hit at (18, 18) depends on the
           // scale.
           g->maskScaleX = g->maskScaleY = 2;  // +-20 around the group's origin
           a(*g);
         },
         {18, 18},
         {"a"}},
        {"masked group, outside the scaled mask",
         [](Group& s) {
           auto g = group(s, "g");
           g->setMask(mask(20, 20));
           g->maskScaleX = g->maskScaleY = 2;
           a(*g);
         },
         {25, 18},
         {}},
        {"front to back, groups left out",
         [](Group& s) {
           square(s, "bottom", 50, 50);
           square(s, "middle", 60, 60);
           auto g = group(s, "g");
           square(s, "top", 40, 40);
           square(*g, "inner", 50, 50);
           // Top was inserted after g and lay in front of it; this lifts g, and inner with it,
           // over top. Elsewhere covers 350..450 and is missed.
           g->toFront();
           square(s, "elsewhere", 400, 400);
         },
         {50, 50},
         {"inner", "top", "middle", "bottom"}},
        {"toBack moves an object behind the rest",
         [](Group& s) {
           square(s, "one", 50, 50);
           // Later insertions lie in front, so without toBack the order would be two, one.
           square(s, "two", 50, 50)->toBack();
         },
         {50, 50},
         {"one", "two"}},
    };
    return all;
  }
};

TEST_F(HitTest, Cases) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.what);
    // Each row gets a fresh stage and its own probe, so no row sees another's objects. The fixture
    // lends only its loop; its own stage and input stay idle.
    auto scene = Group::createStage();
    c.build(*scene);
    TouchInput probe(loop, *scene);
    std::vector<std::string> names;
    for (DisplayObject* hit : probe.hitTest(c.point)) names.push_back(hit->name);
    EXPECT_EQ(names, c.expected);
  }
}

}  // namespace
}  // namespace engine::test
