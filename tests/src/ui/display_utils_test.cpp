/*
 * Checks the layout helpers: nine-slice pictures, touch zones, black borders and the image size
 * cache. Nine-slice results are compared as plain boxes in the group's coordinates, so the anchors
 * of the pieces do not matter. Each test starts a device first, because the harness and its
 * services are used from then on and the size cache answers differently on a phone and a tablet.
 */
#include <filesystem>

#include "engine/display/bitmap.hpp"
#include "engine/display/image.hpp"
#include "ui/layout/black_borders.hpp"
#include "ui/layout/image_size_cache.hpp"
#include "ui/layout/slice_image.hpp"
#include "ui/widgets/touchzone.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

struct Box {
  double left, top, w, h;
};
Box boxOf(const engine::DisplayObject& o) {
  // Converts an anchored position to a left and top edge: x = 0 with anchor 0.5 and width 180
  // gives a left edge of -90.
  return {o.x - o.anchorX * o.width(), o.y - o.anchorY * o.height(), o.width(), o.height()};
}

class DisplayUtils : public UiFixture {
 protected:
  // Builds a 200 x 60 box from a 100 x 40 picture. The four cuts are positions in the picture and
  // not margins, so right = 90 leaves a right column of 10. The device must have been started
  // before this is called.
  std::shared_ptr<engine::Group> box() {
    picture("img/box.png", 100, 40);
    return sliceImage::newImage(harness().display(), *services_.log,
                                {{"imageName", "img/box.png"},
                                 {"left", 10},
                                 {"right", 90},
                                 {"top", 10},
                                 {"bottom", 30},
                                 {"defaultSize", {{"w", 100}, {"h", 40}}},
                                 {"newSize", {{"w", 200}, {"h", 60}}}});
  }
};

// The piece number is used only in failure messages and counts from 1, while child indices count
// from 0.
void expectBox(const engine::DisplayObject& o, Box expected, int piece) {
  const Box b = boxOf(o);
  EXPECT_DOUBLE_EQ(b.left, expected.left) << "piece " << piece;
  EXPECT_DOUBLE_EQ(b.top, expected.top) << "piece " << piece;
  EXPECT_DOUBLE_EQ(b.w, expected.w) << "piece " << piece;
  EXPECT_DOUBLE_EQ(b.h, expected.h) << "piece " << piece;
}

TEST_F(DisplayUtils, NineSliceGeometry) {
  start("iphone5");
  auto g = box();
  ASSERT_TRUE(g);
  ASSERT_EQ(g->numChildren(), 9u);
  // 200 x 60 about the origin: corners 10 x 10, centre 180 x 40.
  const Box expected[9] = {{-100, -30, 10, 10}, {-90, -30, 180, 10}, {90, -30, 10, 10},
                           {-100, -20, 10, 40}, {-90, -20, 180, 40}, {90, -20, 10, 40},
                           {-100, 20, 10, 10},  {-90, 20, 180, 10},  {90, 20, 10, 10}};
  // Children run row by row from the top left, which makes index 4 the centre.
  for (int i = 0; i < 9; ++i) expectBox(*g->childAt(i), expected[i], i + 1);
  // Pieces draw their own rectangle of the picture.
  auto* centre = dynamic_cast<engine::Image*>(g->childAt(4).get());
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->source().x, 10);
  // The source stays in picture units: 90 - 10 = 80 wide and 30 - 10 = 20 high, although the piece
  // is drawn at 180 x 40.
  EXPECT_EQ(centre->source().w, 80);
  EXPECT_EQ(centre->source().h, 20);
}

TEST_F(DisplayUtils, NineSliceNarrowerThanItsSidesHasNoCentre) {
  start("iphone5");
  picture("img/box.png", 100, 40);
  auto g = sliceImage::newImage(harness().display(), *services_.log,
                                {{"imageName", "img/box.png"},
                                 {"left", 10},
                                 {"right", 90},
                                 {"top", 10},
                                 {"bottom", 30},
                                 {"defaultSize", {{"w", 100}, {"h", 40}}},
                                 {"newSize", {{"w", 5}, {"h", 40}}},
                                 {"anchorX", 0},
                                 {"anchorY", 0}});
  ASSERT_TRUE(g);
  // The side columns need 10 + 10 units and only 5 are available, so the middle column would come
  // to -15. It is held at zero, in the centre as well as in the top row.
  EXPECT_DOUBLE_EQ(g->childAt(4)->width(), 0);
  EXPECT_DOUBLE_EQ(g->childAt(1)->width(), 0);
}

// The size is the new total height for "top" and "bottom" and the new total width for "left" and
// "right". Expected boxes follow the child order of the group.
struct ResizeCase {
  const char* direction;
  double size;
  Box expected[9];
};

class NineSliceResize : public DisplayUtils, public ::testing::WithParamInterface<ResizeCase> {};

// The group itself is not moved; the pieces change position inside it, so the edge opposite the
// named one must keep its coordinate.
TEST_P(NineSliceResize, OneEdgeMovesTheOtherStays) {
  start("iphone5");
  auto g = box();
  ASSERT_TRUE(g);
  bool done = false;
  sliceImage::changeSize(harness().app().transitions(), *g, GetParam().size, 0, GetParam().direction,
                         [&] { done = true; });
  // The change is reported through the callback, so the loop has to run before the boxes are read.
  harness().advance(50);
  EXPECT_TRUE(done);
  for (int i = 0; i < 9; ++i) expectBox(*g->childAt(i), GetParam().expected[i], i + 1);
}

// Going up to height 100 keeps the bottom edge at 30 and puts the top at 30 - 100 = -70. Width 300
// keeps the left edge at -100 and starts the right column at 190. Width 10 is less than the two
// side columns, so the centre is held at 1 and the box ends up 21 wide, from 79 to 100. The
// direction doubles as the test name, so it must be unique among the cases.
INSTANTIATE_TEST_SUITE_P(Cases, NineSliceResize,
                         ::testing::Values(
                             // height 60 -> 100: the middle row grows by 40 and moves down 20, the bottom row 40
                             ResizeCase{"bottom",
                                        100,
                                        {{-100, -30, 10, 10},
                                         {-90, -30, 180, 10},
                                         {90, -30, 10, 10},
                                         {-100, -20, 10, 80},
                                         {-90, -20, 180, 80},
                                         {90, -20, 10, 80},
                                         {-100, 60, 10, 10},
                                         {-90, 60, 180, 10},
                                         {90, 60, 10, 10}}},
                             ResizeCase{"top",
                                        100,
                                        {{-100, -70, 10, 10},
                                         {-90, -70, 180, 10},
                                         {90, -70, 10, 10},
                                         {-100, -60, 10, 80},
                                         {-90, -60, 180, 80},
                                         {90, -60, 10, 80},
                                         {-100, 20, 10, 10},
                                         {-90, 20, 180, 10},
                                         {90, 20, 10, 10}}},
                             ResizeCase{"right",
                                        300,
                                        {{-100, -30, 10, 10},
                                         {-90, -30, 280, 10},
                                         {190, -30, 10, 10},
                                         {-100, -20, 10, 40},
                                         {-90, -20, 280, 40},
                                         {190, -20, 10, 40},
                                         {-100, 20, 10, 10},
                                         {-90, 20, 280, 10},
                                         {190, 20, 10, 10}}},
                             // the left edge moves; the centre keeps at least 1 unit
                             ResizeCase{"left",
                                        10,
                                        {{79, -30, 10, 10},
                                         {89, -30, 1, 10},
                                         {90, -30, 10, 10},
                                         {79, -20, 10, 40},
                                         {89, -20, 1, 40},
                                         {90, -20, 10, 40},
                                         {79, 20, 10, 10},
                                         {89, 20, 1, 10},
                                         {90, 20, 10, 10}}}),
                         [](const auto& info) { return std::string(info.param.direction); });

TEST_F(DisplayUtils, TouchZoneScalesOffsetsAndTakesTaps) {
  start("iphone5");
  int taps = 0;
  auto zone = createTouchZone(harness().display(), {100, 50, 30, 20}, &harness().stage(),
                              {{"scale", 2}, {"offsetY", 5}}, [&](const engine::TapEvent&) {
                                ++taps;
                                return true;
                              });
  // Size is multiplied by the scale, 30 * 2 and 20 * 2, but the offset is added unscaled: 50 + 5 =
  // 55.
  EXPECT_DOUBLE_EQ(zone->width(), 60);
  EXPECT_DOUBLE_EQ(zone->height(), 40);
  EXPECT_DOUBLE_EQ(zone->x, 100);
  EXPECT_DOUBLE_EQ(zone->y, 55);
  // The zone is invisible and must still receive the taps below.
  EXPECT_FALSE(zone->isVisible);
  // With a centred anchor the zone covers 70 to 130 across and 35 to 75 down. Unscaled it would
  // end at 115 across, and the tap at 125 would miss.
  harness().tap(125, 72);  // inside the enlarged zone only
  EXPECT_EQ(taps, 1);
  harness().tap(200, 200);
  EXPECT_EQ(taps, 1);
  // The last argument makes the zone visible in half-transparent red; an empty options value and
  // an empty handler are accepted.
  auto shown = createTouchZone(harness().display(), {0, 0, 10, 10}, &harness().stage(), Value(), {}, true);
  EXPECT_TRUE(shown->isVisible);
  EXPECT_EQ(shown->fill, (engine::Color{1, 0, 0, 0.5}));
}

TEST_F(DisplayUtils, BlackBordersAreDrawnOnce) {
  start("iphone5");
  blackBorders(harness().display());
  auto bars = blackBorders(harness().display());
  int sets = 0;
  // Adds a bool per child, so the sum is the number of border groups on the stage after two calls.
  for (const auto& child : harness().stage().children()) sets += child->name == "black_borders";
  EXPECT_EQ(sets, 1);
  ASSERT_EQ(bars->numChildren(), 4u);
  const auto& right = *bars->childAt(2);
  EXPECT_DOUBLE_EQ(right.x, 320);
  EXPECT_DOUBLE_EQ(right.height(), 568 + 100);
  // The returned group must be the last child of the stage, since later children are drawn over
  // earlier ones and the borders have to cover the rest.
  EXPECT_EQ(harness().stage().children().back(), bars);
}

TEST_F(DisplayUtils, ImageSizeCacheOnPhonesAnswersNothing) {
  start("iphone5");
  picture("img/pic.png", 64, 32);
  const ImageSize s = imageSizeCache().getSize("img/pic.png", engine::Folder::Resource);
  // The picture exists, yet the phone lookup reports it as not found, with -1 as width, and leaves
  // no cache entry.
  EXPECT_FALSE(s.found);
  EXPECT_EQ(s.w, -1);
  EXPECT_TRUE(imageSizeCache().cache.empty());
}

TEST_F(DisplayUtils, ImageSizeCacheOnIpadMeasuresTheIpadVariantOnce) {
  start("ipad");
  // Only the tablet file is created, so a size found under the plain name must come from the
  // variant.
  picture("img/pic_iPad.png", 64, 32);
  ImageSize s = imageSizeCache().getSize("img/pic.png", engine::Folder::Resource);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.w, 64);
  EXPECT_EQ(s.h, 32);
  std::filesystem::remove(resources() / "img/pic_iPad.png");
  // Deleting the file is not enough, as the display could still hold the decoded bitmap. With both
  // gone, the second answer can only come from the size cache.
  harness().display().forgetBitmap("img/pic_iPad.png", engine::Folder::Resource);
  s = imageSizeCache().getSize("img/pic.png", engine::Folder::Resource);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.w, 64);
  // A missing picture is remembered as not found; no path stores nothing.
  EXPECT_FALSE(imageSizeCache().getSize("img/none.png", engine::Folder::Resource).found);
  // Entries are keyed by the plain path, without the tablet suffix.
  EXPECT_TRUE(imageSizeCache().cache.count("img/none.png"));
  EXPECT_FALSE(imageSizeCache().getSize("", engine::Folder::Resource).found);
  EXPECT_FALSE(imageSizeCache().cache.count(""));
}

}  // namespace
}  // namespace vantrel::testing
