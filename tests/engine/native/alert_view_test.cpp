// GCC 12's optimiser sees an overlapping copy inside std::string assignment
// here, a known false positive in libstdc++ (Release builds only).
#pragma GCC diagnostic ignored "-Wrestrict"

#include "engine/native/alert_view.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "engine/testing/harness.hpp"

namespace {

TEST(AlertView, ButtonAnswersItsIndexOnALaterTurnAndCloses) {
  for (std::size_t count : {1u, 2u, 3u}) {
    // A new harness for each count keeps the previous round's alert out of the searches by name.
    engine::testing::Harness h;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < count; ++i) labels.push_back("B" + std::to_string(i));
    std::optional<engine::AlertAnswer> answer;
    auto layer = h.display().newGroup();
    engine::showAlertView(h.display(), *layer, h.loop(), "Title", "Message", labels,
                          [&](const engine::AlertAnswer& a) { answer = a; });
    // Names count from 1 and answers from 0: with three labels the last button is alert_button_3
    // and answers index 2.
    auto last = h.find("alert_button_" + std::to_string(count));
    ASSERT_TRUE(last) << count;
    const engine::Bounds b = last->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    // The answer is put off to a later turn of the loop, so time must move on before it is read.
    h.advance(20);
    ASSERT_TRUE(answer.has_value()) << count;
    EXPECT_EQ(answer->index, static_cast<int>(count) - 1);
    EXPECT_FALSE(answer->cancelled);
    EXPECT_FALSE(h.find("alert"));
  }
}

TEST(AlertView, BackdropSwallowsTouchesMeantForWhatLiesBeneath) {
  engine::testing::Harness h;
  int beneath = 0;
  auto target = h.display().newRect(nullptr, 20, 20, 30, 30);
  // The comma expression counts the tap and then returns true.
  target->addTapListener([&](const engine::TapEvent&) { return ++beneath, true; });
  auto layer = h.display().newGroup();
  bool answered = false;
  engine::showAlertView(h.display(), *layer, h.loop(), "T", "M", {},
                        [&](const engine::AlertAnswer&) { answered = true; });
  // This point lies on the rectangle and on no alert button, so without the backdrop the count
  // would become 1.
  h.tap(20, 20);
  h.advance(50);
  EXPECT_EQ(beneath, 0);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(h.find("alert_button_1"));  // no labels: one "OK" button
}

}  // namespace
