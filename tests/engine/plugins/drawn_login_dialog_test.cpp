/*
 * Drives the drawn log-in dialog through real taps on its named objects, from opening to closing.
 * An answer arrives through the callback given to ask, and the dialog stays up afterwards until
 * close is called.
 */
#include <gtest/gtest.h>

#include "engine/plugins/drawn_login_dialog.hpp"
#include "engine/testing/harness.hpp"

namespace {

using namespace engine;

// Taps the middle of the object's bounds, then lets 50 ms pass so the tap is handled. A missing
// object fails the test but only leaves this helper; the caller goes on.
void tapOn(engine::testing::Harness& harness, const std::string& name) {
  const auto object = harness.find(name);
  ASSERT_TRUE(object) << name;
  const Bounds at = object->contentBounds();
  harness.tap((at.xMin + at.xMax) / 2, (at.yMin + at.yMax) / 2);
  harness.advance(50);
}

TEST(DrawnLoginDialog, AsksAboveEverythingUntilTheOwnerClosesIt) {
  engine::testing::Harness harness;
  DrawnLoginDialog dialog(harness.app());
  int answers = 0;
  // Starts filled, so that an empty value after the cancel proves the callback was given one.
  std::optional<SocialCredentials> last = SocialCredentials{"x", "y"};
  auto done = [&](std::optional<SocialCredentials> c) {
    ++answers;
    last = std::move(c);
  };
  dialog.ask("", done);
  ASSERT_TRUE(harness.find("social_login"));
  ASSERT_TRUE(harness.find("social_login_name"));
  ASSERT_TRUE(harness.find("social_login_password"));

  tapOn(harness, "social_login_ok");
  EXPECT_EQ(answers, 0) << "no name: the dialog asks for one";
  tapOn(harness, "social_login_cancel");
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(last);
  // The button must still be there to be found, yet a second tap may not answer again.
  tapOn(harness, "social_login_cancel");
  EXPECT_EQ(answers, 1) << "once per ask";

  dialog.ask("Wrong name or password.", done);
  EXPECT_TRUE(dialog.isOpen());
  dialog.close();
  EXPECT_FALSE(harness.find("social_login"));
}

}  // namespace
