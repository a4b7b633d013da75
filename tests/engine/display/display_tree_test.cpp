/*
 * Checks the tree of display objects without drawing anything: geometry, named properties, the
 * order of children, ownership and listeners. Objects are held by shared pointers, and a parent
 * keeps its children alive. Positions pass from an object through its ancestors to content
 * coordinates, and bounds are read there. Removal is final: it ends an object's handles and those
 * of its descendants, even while somebody still holds the object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/display_object.hpp"
#include "engine/display/shapes.hpp"

namespace {

using namespace engine;

void expectNear(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// The anchor is the fraction of the size that lies before the position: with 0.5 and a width of 20
// at x = 100 the left edge is 100 - 10 = 90, with 1 it is 80.
TEST(DisplayTree, AnchorsPlaceTheObjectAroundItsPosition) {
  struct Case {
    double anchorX, anchorY;
    Bounds expected;
  };
  const Case cases[] = {
      {0.5, 0.5, {90, 45, 110, 55}},
      {0, 0, {100, 50, 120, 60}},
      {1, 1, {80, 40, 100, 50}},
      {0, 1, {100, 40, 120, 50}},
  };
  for (const auto& c : cases) {
    auto r = Rect::create(20, 10);
    r->x = 100;
    r->y = 50;
    r->anchorX = c.anchorX;
    r->anchorY = c.anchorY;
    const Bounds b = r->contentBounds();
    EXPECT_NEAR(b.xMin, c.expected.xMin, 1e-9) << c.anchorX << "," << c.anchorY;
    EXPECT_NEAR(b.yMin, c.expected.yMin, 1e-9);
    EXPECT_NEAR(b.xMax, c.expected.xMax, 1e-9);
    EXPECT_NEAR(b.yMax, c.expected.yMax, 1e-9);
  }
}

TEST(DisplayTree, NestedRotatedScaledGroupsConvertBothWays) {
  auto stage = Group::createStage();
  auto outer = Group::create();
  outer->x = 100;
  outer->y = 100;
  outer->rotation = 90;  // clockwise on screen
  auto inner = Group::create();
  inner->x = 10;
  inner->xScale = 2;
  stage->insert(outer);
  outer->insert(inner);
  auto r = Rect::create(4, 4);
  r->x = 5;
  inner->insert(r);

  // r's origin: inner (10 + 2*5, 0) = (20, 0) in outer; turned 90 deg clockwise -> (0, 20); + (100, 100).
  expectNear(r->localToContent({0, 0}), 100, 120);
  expectNear(r->contentToLocal({100, 120}), 0, 0);
  // There and back through rotation and uneven scale must give the starting point.
  const Point back = inner->contentToLocal(inner->localToContent({3, -7}));
  expectNear(back, 3, -7);
  // 4x4 rect scaled 2 along x, then turned: 4 wide, 8 tall on screen.
  const Bounds b = r->contentBounds();
  EXPECT_NEAR(b.width(), 4, 1e-9);
  EXPECT_NEAR(b.height(), 8, 1e-9);
}

TEST(DisplayTree, GroupSizeComesFromChildrenUnlessSet) {
  auto g = Group::create();
  // An empty group has no extent and answers 0.
  EXPECT_EQ(g->width(), 0);
  auto a = Rect::create(10, 10);
  a->x = 0;
  auto b = Rect::create(10, 20);
  b->x = 30;
  g->insert(a);
  g->insert(b);
  EXPECT_NEAR(g->width(), 40, 1e-9);   // -5 .. 35
  EXPECT_NEAR(g->height(), 20, 1e-9);  // -10 .. 10
  g->setWidth(300);
  EXPECT_EQ(g->width(), 300);
}

// Text is taken only when all of it is a number, apart from spaces around it: "  -3 " is read as
// -3, "12abc" is refused. Null and unknown names are refused too, and booleans read back as 0 or
// 1.
TEST(DisplayTree, PropertiesByNameAcceptNumbersAndNumericText) {
  auto c = Circle::create(5);
  struct Case {
    const char* key;
    nlohmann::json value;
    bool accepted;
    double read;
  };
  const Case cases[] = {
      {"x", 12.5, true, 12.5},         {"y", "  -3 ", true, -3},      {"alpha", "0.25", true, 0.25},
      {"alpha", 7, true, 1},  // clamped
      {"rotation", "12abc", false, 0}, {"xScale", nullptr, false, 1}, {"radius", "8", true, 8},
      {"maskScaleX", 2, true, 2},      {"isVisible", false, true, 0}, {"nonsense", 1, false, 0},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(c->setProperty(cs.key, cs.value), cs.accepted) << cs.key << " " << cs.value;
    // The read column has no meaning for refused values, so it is skipped there.
    if (cs.accepted) {
      EXPECT_NEAR(c->getProperty(cs.key).value(), cs.read, 1e-12) << cs.key;
    }
  }
  // The radius set from the text "8" above also changes the size: 2 * 8 = 16.
  EXPECT_NEAR(c->width(), 16, 1e-12);
  EXPECT_FALSE(c->getProperty("nonsense").has_value());
}

TEST(DisplayTree, HandlesAnswerGoneAfterRemovalOfTheObjectOrAnAncestor) {
  auto stage = Group::createStage();
  auto g = Group::create();
  stage->insert(g);
  auto child = Rect::create(1, 1);
  g->insert(child);
  Handle<DisplayObject> hg(std::static_pointer_cast<DisplayObject>(g));
  Handle<Rect> hc(child);
  EXPECT_TRUE(hc);
  EXPECT_TRUE(child->onStage());
  g->removeSelf();
  EXPECT_FALSE(hg);
  EXPECT_FALSE(hc);  // still allocated here, but gone for handles
  EXPECT_EQ(stage->numChildren(), 0u);
  // Drops the last reference, since the group let go of its child's handle as well; get() must
  // answer null and not a stale pointer.
  child.reset();
  EXPECT_EQ(hc.get(), nullptr);
  // A removed object cannot come back.
  stage->insert(g);
  EXPECT_EQ(stage->numChildren(), 0u);
}

TEST(DisplayTree, InsertAtIndexFrontBackAndMovingBetweenGroups) {
  auto a = Group::create(), b = Group::create();
  auto r1 = Rect::create(1, 1), r2 = Rect::create(1, 1), r3 = Rect::create(1, 1);
  r1->name = "r1";
  r2->name = "r2";
  r3->name = "r3";
  a->insert(r1);
  a->insert(r2);
  a->insert(0, r3);
  // Children are listed from back to front, so toFront moves a name to the end and toBack to the
  // start.
  auto names = [](const Group& g) {
    std::string s;
    for (const auto& c : g.children()) s += c->name;
    return s;
  };
  EXPECT_EQ(names(*a), "r3r1r2");
  r3->toFront();
  EXPECT_EQ(names(*a), "r1r2r3");
  r2->toBack();
  EXPECT_EQ(names(*a), "r2r1r3");
  b->insert(r1);  // leaves a
  EXPECT_EQ(names(*a), "r2r3");
  EXPECT_EQ(r1->parent(), b.get());
  EXPECT_EQ(a->findByName("r3"), r3);
  EXPECT_EQ(a->findByName("r1"), nullptr);
  // A group cannot be put inside itself.
  auto inner = Group::create();
  a->insert(inner);
  // The group already holds inner, so this would close a loop of parents; the insert is ignored
  // and the group keeps no parent.
  inner->insert(a);
  EXPECT_EQ(a->parent(), nullptr);
}

TEST(DisplayTree, PolygonIsCentredOnItsBoundingBox) {
  auto p = Polygon::create({{10, 10}, {30, 10}, {30, 50}});
  EXPECT_EQ(p->width(), 20);
  EXPECT_EQ(p->height(), 40);
  p->x = 0;
  p->y = 0;
  // The box runs from 10 to 30 and from 10 to 50. With the position at 0 it spans -10 to 10 across
  // and -20 to 20 down.
  const Bounds b = p->contentBounds();
  EXPECT_NEAR(b.xMin, -10, 1e-9);
  EXPECT_NEAR(b.yMax, 20, 1e-9);
  // Vertices are kept relative to the box's top left corner: 30 - 10 = 20.
  EXPECT_EQ(p->vertices()[2].x, 20);
}

TEST(DisplayTree, ListenersCanBeRemovedByTheirId) {
  auto r = Rect::create(1, 1);
  const auto touch = r->addTouchListener([](const TouchEvent&) { return true; });
  const auto tap = r->addTapListener([](const TapEvent&) { return true; });
  EXPECT_TRUE(r->hasTouchListeners());
  EXPECT_TRUE(r->removeListener(tap));
  EXPECT_FALSE(r->hasTapListeners());
  EXPECT_TRUE(r->hasTouchListeners());
  EXPECT_TRUE(r->removeListener(touch));
  // An id works once; a second removal finds nothing and says so.
  EXPECT_FALSE(r->removeListener(touch));
}

}  // namespace

namespace {

TEST(DisplayTree, RemovingAnObjectOnlyItsParentHoldsIsSafe) {
  auto stage = engine::Group::createStage();
  engine::Handle<engine::Rect> weak;
  {
    // The inner block ends this reference, which leaves the stage as the only owner.
    auto r = engine::Rect::create(1, 1);
    stage->insert(r);
    weak = r;
  }
  ASSERT_TRUE(weak);
  weak->removeSelf();  // the stage held the last reference
  EXPECT_FALSE(weak);
  EXPECT_EQ(stage->numChildren(), 0u);
}

}  // namespace
