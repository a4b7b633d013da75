/*
 * Checks the functions that turn a frame record into a display object such as an image, an arc, a
 * text or a list. The image tests write blank pictures of different sizes into the resources, so
 * that the size of the result tells which picture and which rule were used. Some calls also write
 * to the record they are given, and the record is then checked too. Refused or missing input is
 * followed through the log lines that the fixture collects.
 */
#include "ui/layout/ui_kit.hpp"

#include <filesystem>

#include "engine/display/bitmap.hpp"
#include "engine/display/image.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Kit : public UiFixture {
 protected:
};

// The picture is 100 x 60, so a width and height of 40 can only come from the frame.
TEST_F(Kit, PhoneImagesUseTheFrameSize) {
  start("iphone5");
  picture("img/pic.png", 100, 60);
  Value frame = {{"path", "img/pic.png"}, {"w", 40}, {"h", 40}, {"x", 5}, {"y", 6}, {"isVisible", false}};
  auto [image, found] = uiKit::createImage(ui(), frame, &harness().stage());
  EXPECT_TRUE(found);
  EXPECT_DOUBLE_EQ(image->width(), 40);
  EXPECT_DOUBLE_EQ(image->height(), 40);
  EXPECT_DOUBLE_EQ(image->x, 5);
  EXPECT_FALSE(image->isVisible);
  EXPECT_EQ(image->parent(), &harness().stage());
}

// On a tablet the _iPad picture is preferred, and its 64 x 32 replaces the frame's 40 x 40.
// _ignoreImageResize keeps the frame's size, and so does a picture from the temporary folder,
// although that one is 64 x 32 as well.
TEST_F(Kit, TabletImagesTakeThePictureSizeUnlessTold) {
  start("ipad");
  picture("img/pic_iPad.png", 64, 32);
  picture("img/pic.png", 10, 10);
  Value frame = {{"path", "img/pic.png"}, {"w", 40}, {"h", 40}};
  auto made = uiKit::createImage(ui(), frame);
  EXPECT_DOUBLE_EQ(made.image->width(), 64);
  EXPECT_EQ(frame["w"], 64);  // the frame itself is changed
  EXPECT_EQ(frame["h"], 32);
  Value kept = {{"path", "img/pic.png"}, {"w", 40}, {"h", 40}, {"_ignoreImageResize", true}};
  EXPECT_DOUBLE_EQ(uiKit::createImage(ui(), kept).image->width(), 40);
  // picture() writes to the resources alone, so the temporary folder's subfolder has to be made
  // here before the picture is saved.
  std::filesystem::create_directories(harness().temporary() / "img");
  ASSERT_TRUE(engine::Bitmap::blank(64, 32)->savePng((harness().temporary() / "img/pic.png").string()));
  Value temporary = {{"path", "img/pic.png"}, {"w", 40}, {"h", 40}, {"dir", "tmp"}};
  EXPECT_DOUBLE_EQ(uiKit::createImage(ui(), temporary).image->width(), 40);
  EXPECT_EQ(temporary["w"], 40);
}

// Layout masks (a mask element, a gauge's window) take the "_iPad" variant on
// tablets; without one the base picture stands in at the tablet scale.
TEST_F(Kit, TabletMasksFallBackToTheBasePictureScaledUp) {
  struct Case {
    const char* what;
    const char* device;
    bool tabletVariant;
    double width;  // of the mask, in content units
  } cases[] = {{"phone", "iphone5", true, 20},
               {"tablet variant", "ipad", true, 40},
               {"tablet without a variant", "ipad", false, 34}};
  // start() comes first in each pass because picture() writes into the folder of the running app.
  // The mask stays 20 wide on the phone even though a variant exists, takes the variant's 40 on
  // the tablet, and without one is 20 * 1.7 = 34.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.device);
    picture("img/window.png", 20, 10);
    picture("img/bar.png", 20, 10);
    if (c.tabletVariant) picture("img/window_iPad.png", 40, 20);
    Value frames = {{{"_name", "art"}, {"_type", "rect"}, {"w", 10}, {"h", 10}},
                    {{"_name", "window"}, {"_type", "mask"}, {"_masked", "art"}, {"path", "img/window.png"}}};
    SceneFiller filler(ui(), &frames, &harness().stage());
    filler.createElements();
    ASSERT_TRUE(filler.getElement("art"));
    ASSERT_TRUE(filler.getElement("art")->mask());
    EXPECT_DOUBLE_EQ(filler.getElement("art")->mask()->width(), c.width) << "mask element";

    auto bar = ProgressBar::create(ui(), {{"background", "img/bar.png"}, {"mask", {{"path", "img/window.png"}}}},
                                   &harness().stage());
    // The mask sits on the first child of the bar's element, not on the element itself.
    auto* barGroup = dynamic_cast<engine::Group*>(bar->element())->childAt(0).get();
    ASSERT_TRUE(barGroup->mask());
    EXPECT_DOUBLE_EQ(barGroup->mask()->width(), c.width) << "progress bar";
    EXPECT_DOUBLE_EQ(barGroup->mask()->height(), c.width / 2);
  }
}

TEST_F(Kit, MissingPicturesShowAStandIn) {
  start("iphone5");
  picture("img/holder.png", 3, 3);
  picture("assets/generic/empty.png", 5, 5);
  Value withHolder = {{"path", "img/nope.png"}, {"placeholder", "img/holder.png"}, {"w", 20}, {"h", 20}};
  auto a = uiKit::createImage(ui(), withHolder);
  EXPECT_FALSE(a.found);
  EXPECT_EQ(a.image->bitmap()->width(), 3);
  EXPECT_DOUBLE_EQ(a.image->width(), 20);
  Value plain = {{"path", "img/nope.png"}, {"w", 20}, {"h", 20}};
  auto b = uiKit::createImage(ui(), plain);
  EXPECT_FALSE(b.found);
  EXPECT_EQ(b.image->bitmap()->width(), 5);
  EXPECT_EQ(linesWith({"IMAGE", "ERROR: Image not found img/nope.png"}), 2u);
}

TEST_F(Kit, ArcOutlineAndSize) {
  start("iphone5");
  auto arc = uiKit::drawArc(ui(), 0, 90, 20);
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->vertices().size(), 92u);  // the centre and 91 arc points
  EXPECT_DOUBLE_EQ(arc->fields["_xM"].get<double>(), 20);
  EXPECT_DOUBLE_EQ(arc->fields["_yM"].get<double>(), 20);
  EXPECT_DOUBLE_EQ(arc->anchorX, 0);
  // From 3 o'clock to 6 o'clock: the quarter lies right of and below the centre.
  EXPECT_NEAR(arc->width(), 20, 1e-9);
  EXPECT_NEAR(arc->height(), 20, 1e-9);
  EXPECT_NEAR(arc->x, 0, 1e-9);
  EXPECT_NEAR(arc->y, 0, 1e-9);
  // Half a degree and an empty sweep are both refused: no arc comes back, and each attempt logs
  // one line.
  EXPECT_FALSE(uiKit::drawArc(ui(), 0, 0.5, 20));
  EXPECT_FALSE(uiKit::drawArc(ui(), 90, 90, 20));
  EXPECT_EQ(linesWith({"ARC", "RETURN FALSE TAVU"}), 2u);
}

// A size passed as the last argument is used as it stands and switches off the cutting at
// widthDots. Without it the text is shortened until it fits into 100 with the three dots included.
TEST_F(Kit, TextFontGroupSizeWinsOverCutting) {
  start("iphone5");
  Value frame = {{"x", 10}, {"y", 10}, {"font", "m"}, {"fontSize", 14}, {"widthDots", 100}};
  auto grouped = uiKit::createText(ui(), "A rather long text", frame, nullptr, &harness().stage(), 11.0);
  EXPECT_EQ(grouped->text(), "A rather long text");
  EXPECT_DOUBLE_EQ(grouped->fontSize(), 11);
  auto cut = uiKit::createText(ui(), "A rather long text", frame, nullptr, &harness().stage());
  EXPECT_LT(cut->text().size(), std::string("A rather long text").size());
  EXPECT_EQ(cut->text().substr(cut->text().size() - 3), "...");
  EXPECT_LE(cut->width(), 100);
  // widthFont makes the font smaller to fit the text, here down from 30 until the width is at most
  // 60.
  Value fit = {{"font", "m"}, {"fontSize", 30}, {"fontSizeMin", 8}, {"widthFont", 60}};
  auto fitted = uiKit::createText(ui(), "Fitting text", fit, nullptr, &harness().stage());
  EXPECT_LT(fitted->fontSize(), 30);
  EXPECT_LE(fitted->width(), 60);
}

TEST_F(Kit, UnderlineLiesUnderTheText) {
  start("iphone5");
  Value frame = {{"x", 100}, {"y", 50}, {"underline", true}, {"y_line", 8}, {"color", {0, 0, 1}}};
  auto text = uiKit::createText(ui(), "Link", frame, nullptr, &harness().stage());
  const auto index = harness().stage().indexOf(text.get());
  // The line is inserted directly below the text in the stage's order, so it is looked up one
  // index lower, which needs an index above 0.
  ASSERT_TRUE(index && *index > 0);
  auto* line = dynamic_cast<engine::Line*>(harness().stage().childAt(*index - 1).get());
  ASSERT_TRUE(line);
  EXPECT_DOUBLE_EQ(line->y, 58);
  // The text is centred on x, so the line starts half a text width to the left of 100, at the
  // text's left edge.
  EXPECT_DOUBLE_EQ(line->x, 100 - text->width() / 2);
}

TEST_F(Kit, TextFieldDefaults) {
  start("iphone5");
  auto plain = uiKit::createTextField(ui(), {{"x", 10}, {"y", 10}, {"w", 100}, {"h", 30}}, &harness().stage());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->returnKey(), "next");
  auto fonted =
      uiKit::createTextField(ui(), {{"font", "m"}, {"returnKey", "done"}, {"isSecure", true}}, &harness().stage());
  // The record names a font but no fontSize, and the field then falls back to 15.
  EXPECT_DOUBLE_EQ(fonted->fontSize(), 15);
  EXPECT_EQ(fonted->returnKey(), "done");
  EXPECT_TRUE(fonted->isSecure());
}

TEST_F(Kit, ButtonsAndLists) {
  start("iphone5");
  auto hidden =
      uiKit::createButton(ui(), {{"label", "ok"}, {"w", 80}, {"h", 30}, {"isVisible", false}}, &harness().stage());
  EXPECT_FALSE(hidden->isVisible);
  EXPECT_EQ(hidden->label(), "ok");
  picture("img/bg.png", 10, 10);
  auto list = uiKit::createList(ui(),
                                {{"x", 160},
                                 {"y", 300},
                                 {"w", 300},
                                 {"h", 200},
                                 {"background", {{"path", "img/bg.png"}, {"w", 300}, {"h", 200}}}},
                                &harness().stage());
  ASSERT_TRUE(list.list && list.background);
  // The background record has no x or y of its own and takes those of the list.
  EXPECT_DOUBLE_EQ(list.background->x, 160);
  EXPECT_DOUBLE_EQ(list.background->y, 300);
  // Children with a lower index are drawn first, so the background has to come before the list or
  // it would cover the rows.
  EXPECT_LT(*harness().stage().indexOf(list.background.get()), *harness().stage().indexOf(list.list.get()));
  auto rect = uiKit::createRect(ui(), {{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}, {"color", {0, 1, 0}}, {"alpha", 0.5}},
                                &harness().stage());
  // Three colour parts give an opaque fill; the record's alpha goes to the object and not into the
  // colour.
  EXPECT_EQ(rect->fill, (engine::Color{0, 1, 0, 1}));
  EXPECT_DOUBLE_EQ(rect->alpha, 0.5);
}

}  // namespace
}  // namespace vantrel::testing
