/*
 * Checks which commands DesktopNative builds for links, mail, store pages and shares, without
 * starting them: the launcher handed to its constructor records each argument list. Input refused
 * by DesktopNative never reaches that list, while a launch that fails is recorded and answers
 * false. Alerts and exit requests go through the loop instead. The real ProcessLauncher is tested
 * separately at the end with a harmless program.
 */
#include "engine/native/desktop_native.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/clock.hpp"

namespace {

using namespace engine;

// Records what would be started instead of starting it.
class RecordingLauncher : public ProcessLauncher {
 public:
  // DesktopNative takes ownership of the launcher, so the record and the result flag live in the
  // fixture and are held here by reference. Tests can then read one and change the other at any
  // time.
  explicit RecordingLauncher(std::vector<std::vector<std::string>>& launched, bool& starts)
      : launched_(launched), starts_(starts) {}
  bool launch(const std::vector<std::string>& argv) override {
    launched_.push_back(argv);
    return starts_;
  }
  // No process is ever started, so there are no ended ones to collect.
  std::size_t reap() override { return 0; }

 private:
  std::vector<std::vector<std::string>>& launched_;
  bool& starts_;
};

struct DesktopNativeTest : ::testing::Test {
  // The order counts: native is built from loop, launched and starts, so it must stay last, which
  // also makes it the first to be destroyed.
  VirtualClock clock;
  Loop loop{clock};
  std::vector<std::vector<std::string>> launched;
  bool starts = true;
  DesktopNative native{loop, nullptr, std::make_unique<RecordingLauncher>(launched, starts)};

  using Argv = std::vector<std::string>;
};

TEST_F(DesktopNativeTest, EverythingOpensAsOneArgumentOfTheUrlOpener) {
  EXPECT_TRUE(native.openUrl("https://example.com/a?b=1&c=2"));
  MailOptions mail{{"support@example.com"}, "Hello & bye", "<b>body</b>", true};
  EXPECT_TRUE(native.showMail(mail));
  EXPECT_TRUE(native.showStorePage({"123456789", "", {"google"}}));
  EXPECT_TRUE(native.showRateDialog({"123456789", "", {"google"}}));
  EXPECT_TRUE(native.showShare({"twitter", "Join me", ""}));
  ASSERT_EQ(launched.size(), 5u);
  // The ampersand stays as it is, because the address travels as one argument that no shell
  // splits.
  EXPECT_EQ(launched[0], (Argv{"xdg-open", "https://example.com/a?b=1&c=2"}));
  // The subject's space becomes %20 and its ampersand %26; left raw, the ampersand would start a
  // new mail field. The body is marked as HTML and loses its tags.
  EXPECT_EQ(launched[1], (Argv{"xdg-open", "mailto:support@example.com?subject=Hello%20%26%20bye&body=body"}));
  EXPECT_EQ(launched[2], (Argv{"xdg-open", "https://apps.apple.com/app/id123456789"}));
  EXPECT_EQ(launched[3], (Argv{"xdg-open", "https://apps.apple.com/app/id123456789?action=write-review"}));
  EXPECT_EQ(launched[4], (Argv{"xdg-open", "https://twitter.com/intent/tweet?text=Join%20me"}));
}

TEST_F(DesktopNativeTest, RefusedOrUnopenedDialogsAnswerFalse) {
  EXPECT_FALSE(native.openUrl("file:///etc/passwd"));
  // https is accepted elsewhere, so here it is the characters in the address that cause the
  // refusal.
  EXPECT_FALSE(native.openUrl("https://example.com/$(touch x)"));
  EXPECT_FALSE(native.showSms({{"+33600000000"}, "hi"}));
  EXPECT_FALSE(native.showShare({"facebook", "hi", ""}));
  EXPECT_FALSE(native.showStorePage({}));
  // Refusals happen before the launcher is asked, so nothing was recorded.
  EXPECT_TRUE(launched.empty());
  // No URL opener on this desktop: nothing opened.
  starts = false;
  EXPECT_FALSE(native.openUrl("https://example.com"));
  EXPECT_FALSE(native.showMail({{"a@b.c"}, "s", "b", false}));
  // Both requests were well formed and reached the launcher, whose false became the answer; that
  // is why two are recorded.
  EXPECT_EQ(launched.size(), 2u);
}

TEST_F(DesktopNativeTest, AlertAnswersOnALaterTurnEvenWhenItCannotShow) {
  // Headless here: the message box cannot open, so the alert reports a cancel.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  std::vector<AlertAnswer> answers;
  native.showAlert("Error", "Please link an Email account", {"Ok"},
                   [&](const AlertAnswer& a) { answers.push_back(a); });
  // The answer must not come from inside showAlert, even when the failure is known at once, so
  // callers can rely on one order.
  EXPECT_TRUE(answers.empty());
  loop.runFrame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].cancelled);
  EXPECT_EQ(answers[0].index, -1);
}

TEST_F(DesktopNativeTest, BadgeStatusBarAndExit) {
  native.setBadge(3);
  EXPECT_EQ(native.badge(), 3);
  native.setStatusBar(StatusBar::Hidden);
  EXPECT_EQ(native.statusBar(), StatusBar::Hidden);
  EXPECT_FALSE(loop.quitRequested());
  native.requestExit();
  EXPECT_TRUE(loop.quitRequested());
}

TEST(ProcessLauncher, StartsProgramsWithoutAShell) {
  const auto marker = std::filesystem::temp_directory_path() / ("vantrel-launch-" + std::to_string(::getpid()));
  ProcessLauncher launcher;
  // Were a shell involved, this would run "true" and create the marker.
  EXPECT_FALSE(launcher.launch({"true; touch " + marker.string()}));
  EXPECT_FALSE(launcher.launch({}));
  // Here the program exists and receives the second string as a plain argument, which it ignores.
  EXPECT_TRUE(launcher.launch({"true", "; touch " + marker.string()}));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
