/*
 * Runs small text scripts against an app in a test harness and checks their effects, exit status
 * and messages. The fixture builds a button named "play", a text field named "login" and a key
 * listener, then feeds scripts to the driver through a string stream. A script runs line by line
 * and stops at the first line that fails, giving status 1 and a message with the line number, or 0
 * and no message when it succeeds. Time is the harness loop's clock, so the tests measure waits on
 * that clock.
 */
#include "engine/testing/script_driver.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/testing/harness.hpp"
#include "engine/widgets/push_button.hpp"
#include "engine/widgets/text_field.hpp"

namespace engine {
namespace {

class ScriptDriverTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the harness and text input are ready here. The
  // button's pointer is not kept: the display tree holds it.
  ScriptDriverTest() {
    PushButtonOptions b;
    b.name = "play";
    b.x = 160;
    b.y = 100;
    b.width = 120;
    b.height = 40;
    b.onRelease = [this](const TouchEvent&) { ++played; };
    PushButton::create(harness.app(), nullptr, b);
    TextFieldOptions f;
    f.name = "login";
    f.x = 160;
    f.y = 300;
    field = TextField::create(input, nullptr, f);
    // Only the down phase is noted, so one key command counts once even if a release follows.
    harness.loop().keyEvents.add([this](const KeyEvent& e) {
      if (e.phase == "down") keys.push_back(e.keyName);
      return true;
    });
  }
  // Empties the messages first, so a check sees only what its own script wrote. The driver itself
  // is reused, which also shows that line numbers start again at 1 on each run.
  int run(const std::string& script) {
    std::istringstream in(script);
    messages.str("");
    return driver.run(in, messages);
  }

  testing::Harness harness;
  // The harness is declared first because the text input and the driver are both built on its
  // parts.
  TextInput input{harness.loop(), harness.display()};
  testing::ScriptDriver driver{harness.app(), &input};
  std::shared_ptr<TextField> field;
  std::ostringstream messages;
  int played = 0;
  std::vector<std::string> keys;
};

TEST_F(ScriptDriverTest, RunsEveryCommandOnTheVirtualClock) {
  const std::string shot = (harness.temporary() / "shot.png").string();
  const double start = harness.loop().now();
  const int status =
      run("# a comment, then a blank line\n"
          "\n"
          "wait 250\n"
          "tap 160 100\n"
          "tap play\n"
          "tap login\n"
          "type hello  world\n"
          "key back\n"
          "screenshot " +
          shot + "\n");
  EXPECT_EQ(status, 0) << messages.str();
  EXPECT_EQ(messages.str(), "");
  // A lower limit only, because the other commands may use time of their own on top of the wait.
  EXPECT_GE(harness.loop().now() - start, 250);
  // One tap by position and one by name, both on the same button.
  EXPECT_EQ(played, 2);
  EXPECT_TRUE(field->hasFocus());
  // The double space must survive: the text is taken as written, not split into words and joined
  // again. It goes to the field that the tap before it gave the focus.
  EXPECT_EQ(field->text(), "hello  world");
  EXPECT_EQ(keys, (std::vector<std::string>{"back"}));
  std::ifstream png(shot, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  // A PNG file starts with one non-text byte followed by the letters PNG, so the first byte is
  // skipped.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // No file with the temporary suffix may remain beside the finished picture.
  EXPECT_FALSE(std::filesystem::exists(shot + ".partial"));
}

struct Failure {
  const char* script;
  const char* message;
};

TEST_F(ScriptDriverTest, StopsAtTheFirstFailingLineWithItsReason) {
  const Failure failures[] = {
      {"wait 10\njump 3\n", "line 2: unknown command 'jump'\n"},
      {"tap nobody\n", "line 1: tap: no object named 'nobody'\n"},
      {"tap\n", "line 1: tap: give X Y or a name\n"},
      {"type hi\n", "line 1: type: no text field has the keyboard focus\n"},
      {"wait soon\n", "line 1: wait: 'soon' is not a number of milliseconds\n"},
      {"wait -5\n", "line 1: wait: '-5' is not a number of milliseconds\n"},
      {"wait 99999999999\n", "line 1: wait: 99999999999 ms is longer than an hour\n"},
      {"key home\n", "line 1: key: unknown key 'home' (only back)\n"},
      {"screenshot\n", "line 1: screenshot: give a file name\n"},
  };
  // Nothing here taps the text field, so it never gains the focus, which the case with "type hi"
  // depends on.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.script);
    EXPECT_EQ(run(f.script), 1);
    EXPECT_EQ(messages.str(), f.message);
  }
  const double before = harness.loop().now();
  // The first wait of 10 runs and the last of 1000 must not, so the clock stays well under the
  // limit of 100.
  EXPECT_EQ(run("wait 10\nbogus\nwait 1000\n"), 1);
  EXPECT_LT(harness.loop().now() - before, 100);  // nothing ran after the bad line
}

TEST_F(ScriptDriverTest, HiddenObjectsCannotBeTappedByName) {
  harness.find("play")->isVisible = false;
  EXPECT_EQ(run("tap play\n"), 1);
  EXPECT_EQ(messages.str(), "line 1: tap: 'play' is not visible\n");
  EXPECT_EQ(played, 0);
}

TEST_F(ScriptDriverTest, ANameReusedByAHiddenScreenTapsTheVisibleObject) {
  // A screen visited before stays in the tree, hidden, with buttons of the same names.
  auto hiddenScreen = harness.display().newGroup();
  hiddenScreen->isVisible = false;
  // Puts the hidden screen first among its siblings, so a search that simply took the first "play"
  // it met would pick the wrong one.
  hiddenScreen->toBack();
  int hiddenTaps = 0;
  PushButtonOptions b;
  b.name = "play";
  b.x = 160;
  // The hidden button lies 100 units below the visible one, so aiming at its position would miss
  // the button that should be tapped.
  b.y = 200;
  b.width = 120;
  b.height = 40;
  b.onRelease = [&](const TouchEvent&) { ++hiddenTaps; };
  PushButton::create(harness.app(), hiddenScreen.get(), b);
  EXPECT_EQ(run("tap play\n"), 0) << messages.str();
  EXPECT_EQ(played, 1);
  EXPECT_EQ(hiddenTaps, 0);
}

TEST_F(ScriptDriverTest, HiddenTouchZonesAreTappedByName) {
  auto zone = harness.display().newRect(nullptr, 160, 400, 100, 44);
  zone->name = "zone";
  zone->isVisible = false;
  // This flag lets an object take touches while invisible, and the driver has to accept it as a
  // target for that reason. With the flag off again, the same name fails.
  zone->isHitTestable = true;
  int tapped = 0;
  zone->addTapListener([&](const TapEvent&) { return ++tapped > 0; });
  EXPECT_EQ(run("tap zone\n"), 0) << messages.str();
  EXPECT_EQ(tapped, 1);
  zone->isHitTestable = false;
  EXPECT_EQ(run("tap zone\n"), 1) << "hidden and taking no touches: not there";
}

TEST(ScriptDriverNullRenderer, ScreenshotWithoutPixelsFails) {
  testing::HarnessOptions o;
  // Without software rendering there is no picture to save.
  o.software = false;
  testing::Harness harness(o);
  // This driver gets no text input, so typing fails for a different reason than a missing focus.
  testing::ScriptDriver driver(harness.app());
  std::istringstream in("screenshot " + (harness.temporary() / "x.png").string() + "\ntype abc\n");
  std::ostringstream messages;
  EXPECT_EQ(driver.run(in, messages), 1);
  // The script's second line would fail too, but only the first failure is reported. That is why
  // typing is tried again in a script of its own.
  EXPECT_EQ(messages.str(), "line 1: screenshot: this renderer keeps no pixels\n");
  std::istringstream typing("type abc\n");
  std::ostringstream again;
  EXPECT_EQ(driver.run(typing, again), 1);
  EXPECT_EQ(again.str(), "line 1: type: this app has no text input\n");
}

}  // namespace
}  // namespace engine
