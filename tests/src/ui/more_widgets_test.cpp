/*
 * Builds button, text, circle and spinner widgets from small inline frames on an iphone5 screen
 * and checks where their parts land and how they react. Each test puts the pictures it names in
 * place first, then creates its widgets in one shared group. Clicks arrive as taps at screen
 * positions, so the path from the touch to the widget's handler is tested too.
 */
#include <filesystem>

#include "engine/display/bitmap.hpp"
#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "ui/widgets/circle.hpp"
#include "ui/widgets/iconed_txt.hpp"
#include "ui/widgets/image_widget.hpp"
#include "ui/widgets/rich_button.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/spinner_widget.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

class MoreWidgets : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5");
    root_ = harness().display().newGroup(&harness().stage());
  }
  // Shares ownership of the group, so the raw pointer that tests pass to create() stays valid for
  // the whole test.
  std::shared_ptr<engine::Group> root_;
};

TEST_F(MoreWidgets, RichButtonPartsArrowAndForwardedClicks) {
  picture("assets/generic/icn_arrow.png", 6, 12);
  picture("img/icon.png", 27, 42);
  auto rich = RichButton::create(
      ui(),
      {{"x", 10}, {"y", 100}, {"w", 300}, {"h", 50}, {"txt", {{"text", "hello"}}}, {"icn", {{"path", "img/icon.png"}}}},
      root_.get(), 13.0);
  ASSERT_NE(rich->button(), nullptr);
  ASSERT_NE(rich->arrow(), nullptr);
  // Parts are placed in the widget's own space: the arrow is 20 short of the width, 300 - 20 =
  // 280, and at half the height, 50 / 2 = 25.
  EXPECT_DOUBLE_EQ(rich->arrow()->x, 280);
  EXPECT_DOUBLE_EQ(rich->arrow()->y, 25);
  EXPECT_EQ(rich->txt()->text(), "hello");
  EXPECT_DOUBLE_EQ(rich->txt()->x, 50);
  ASSERT_NE(rich->icon(), nullptr);
  EXPECT_EQ(rich->button()->info()["newFontSize"], 13.0);
  int clicks = 0;
  rich->onClick([&](const UiEvent&) { ++clicks; });
  // The frame's x and y are the top left corner, so the middle is 10 + 300 / 2 = 160 across and
  // 100 + 50 / 2 = 125 down.
  harness().tap(160, 125);
  EXPECT_EQ(clicks, 1);
  // A click leaves the button inactive until toggle() is called, so a second tap here would need
  // the toggle first.
  EXPECT_FALSE(rich->button()->active());
  rich->toggle();
  EXPECT_TRUE(rich->button()->active());
  rich->refresh({{"text", "other"}});
  EXPECT_EQ(rich->txt()->text(), "other");

  auto bare = RichButton::create(
      ui(), {{"w", 100}, {"h", 40}, {"rightIcn", {{"path", "none"}}}, {"btn", {{"path", "img/icon.png"}}}},
      root_.get());
  // The path "none" leaves the arrow out, and a btn record with a path gives a picture instead of
  // a button, so both getters return null.
  EXPECT_EQ(bare->arrow(), nullptr);
  EXPECT_EQ(bare->button(), nullptr);
  bare->onClick([&](const UiEvent&) { ++clicks; });  // a picture background: nothing to reach
  bare->disable();
}

TEST_F(MoreWidgets, IconedTxtPutsTheIconCentreOnTheTextsLeftEnd) {
  picture("img/icon.png", 10, 10);
  auto t = IconedTxt::create(
      ui(), {{"text", "label"}, {"x", 100}, {"y", 40}, {"icn", {{"path", "img/icon.png"}, {"w", 10}, {"h", 10}}}},
      root_.get());
  auto* text = dynamic_cast<engine::Text*>(t->element());
  ASSERT_TRUE(text);
  const double wt = text->width();
  // Half the icon's width pushes the text right, 100 + 10 / 2 = 105. The icon's centre takes the
  // left end the text would have without that push.
  EXPECT_DOUBLE_EQ(text->x, 105);
  EXPECT_DOUBLE_EQ(t->icon()->x, 100 - wt / 2);
  EXPECT_DOUBLE_EQ(t->frame()["icn"]["x"].get<double>(), 100 - wt / 2);
  auto shifted = IconedTxt::create(ui(),
                                   {{"text", "label"},
                                    {"x", 100},
                                    {"y", 40},
                                    {"icn", {{"path", "img/icon.png"}, {"w", 10}, {"offset_x", 4}, {"x", 2}}}},
                                   root_.get());
  // 100 + 10 / 2 + 4 = 109. The icon's own x of 2 moves the icon alone.
  EXPECT_DOUBLE_EQ(shifted->element()->x, 109);
  EXPECT_DOUBLE_EQ(shifted->icon()->x, 100 - wt / 2 + 2);  // offset_x moves only the text
  t->destroy();
  shifted->destroy();
  EXPECT_EQ(root_->numChildren(), 0u);
}

TEST_F(MoreWidgets, CircleAndSpinner) {
  picture("assets/generic/masks/mask_200.png", 200, 200);
  picture("img/spin.png", 16, 16);
  auto c = Circle::create(ui(), {{"x", 5}, {"y", 6}, {"radius", 21}, {"fillColor", {1, 0, 0}}, {"strokeWidth", 2}},
                          root_.get());
  EXPECT_DOUBLE_EQ(c->element()->x, 5);
  // The mask picture is 200 wide: the diameter 2 * 21 less the stroke width 2 is 40, and 40 / 200
  // = 0.2.
  EXPECT_DOUBLE_EQ(c->element()->maskScaleX, 0.2);
  EXPECT_NE(c->element()->mask(), nullptr);
  auto s = SpinnerWidget::create(ui(), {{"path", "img/spin.png"}, {"width", 16}, {"height", 16}, {"x", 30}, {"y", 40}},
                                 root_.get());
  // A 16 by 16 picture cut into 16 by 16 frames yields a single frame.
  EXPECT_EQ(s->frame()["sheet"]["numFrames"], 1);
  EXPECT_DOUBLE_EQ(s->element()->x, 30);
  s->start();
  EXPECT_TRUE(s->spinner()->isSpinning());
  s->stop();
  EXPECT_FALSE(s->spinner()->isSpinning());
}

}  // namespace
}  // namespace vantrel::testing
