/*
 * Checks FakeNative, which logs calls by name with JSON arguments and opens nothing. The test
 * decides the outcomes: setOpens fixes the result for a call name, and scriptAlertAnswer or
 * pressAlertButton picks an alert's button. Alert answers are delivered by loop.runFrame, so a
 * frame must run before answers is read.
 */
#include "engine/native/fake_native.hpp"

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"

namespace {

using namespace engine;

struct FakeNativeTest : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  FakeNative native{loop};
  std::vector<AlertAnswer> answers;
  // Kept as a member so that several alerts can share it; answers then holds their results in
  // order of delivery.
  std::function<void(const AlertAnswer&)> collect = [this](const AlertAnswer& a) { answers.push_back(a); };
};

TEST_F(FakeNativeTest, RecordsCallsAndAnswersAsScripted) {
  EXPECT_TRUE(native.showMail({{"support@example.com"}, "subject", "<b>x</b>", true}));
  // The setting stays in force until it is changed, which is why it is set back before the next
  // SMS.
  native.setOpens("showSms", false);
  EXPECT_FALSE(native.showSms({{}, "invite"}));
  native.setOpens("showSms", true);
  EXPECT_TRUE(native.showSms({{}, "invite"}));
  EXPECT_TRUE(native.showShare({"twitter", "msg", ""}));
  EXPECT_TRUE(native.showRateDialog({"123", "", {"google"}}));
  native.setBadge(2);
  native.requestExit();

  // One mail, two SMS, one share, one rating, the badge and the exit make seven. The refused SMS
  // counts, the setOpens calls do not.
  ASSERT_EQ(native.calls().size(), 7u);
  const auto mail = native.calls("showMail").at(0).args;
  EXPECT_EQ(mail["to"], Json::array({"support@example.com"}));
  EXPECT_EQ(mail["subject"], "subject");
  EXPECT_EQ(mail["isBodyHtml"], true);
  EXPECT_EQ(native.calls("showSms").size(), 2u);
  EXPECT_EQ(native.calls("showRateDialog").at(0).args["supportedAndroidStores"], Json::array({"google"}));
  EXPECT_EQ(native.badge(), 2);
  EXPECT_TRUE(native.exitRequested());
}

TEST_F(FakeNativeTest, OpenUrlRefusesWhatTheRealOpenerRefuses) {
  EXPECT_TRUE(native.openUrl("https://example.com"));
  EXPECT_TRUE(native.openUrl("mailto:a@b.c"));
  EXPECT_FALSE(native.openUrl("file:///etc/passwd"));
  EXPECT_FALSE(native.openUrl("https://x.y/a b"));
  // From here even a well-formed address is refused, as on a desktop that cannot open it.
  native.setOpens("openUrl", false);
  EXPECT_FALSE(native.openUrl("https://example.com"));
  // All five attempts are logged, the three refused ones included.
  EXPECT_EQ(native.calls("openUrl").size(), 5u);
}

TEST_F(FakeNativeTest, AlertsAnswerScriptedOrPressedButtonsOnALaterTurn) {
  // The script must be set before the alert is shown and serves one alert only: the first takes
  // index 1, the other two are left waiting.
  native.scriptAlertAnswer(1);
  native.showAlert("t", "m", {"Later", "Update"}, collect);
  native.showAlert("t2", "m2", {"Ok"}, collect);
  native.showAlert("t3", "m3", {"Ok"}, collect);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(native.waitingAlerts(), 2u);
  // Each press uses up one waiting alert: 0 picks its first button, -1 cancels the next, and the
  // third press finds none left and returns false.
  EXPECT_TRUE(native.pressAlertButton(0));
  EXPECT_TRUE(native.pressAlertButton(-1));
  EXPECT_FALSE(native.pressAlertButton(0));
  EXPECT_TRUE(answers.empty());  // never inside the call
  loop.runFrame();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].index, 1);
  EXPECT_FALSE(answers[0].cancelled);
  EXPECT_EQ(answers[1].index, 0);
  EXPECT_TRUE(answers[2].cancelled);
  EXPECT_EQ(native.calls("showAlert").at(0).args["buttons"], Json::array({"Later", "Update"}));
}

}  // namespace
