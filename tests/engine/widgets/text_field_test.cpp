/*
 * Feeds taps and typed text to native-style text fields and checks their text, events, focus and
 * picture. One TextInput holds the focus and passes insertText, backspace and submit to the field
 * that has it; the field filters the characters, updates its text and tells its listener. The
 * keyboard hook hears separately when input becomes active or inactive. What a field shows is its
 * face, which follows the field's place, clipping and visibility once a frame has run, so the
 * tests advance the clock before they look at it.
 */
#include "engine/widgets/text_field.hpp"

#include <gmock/gmock.h>

#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "widget_fixture.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;

class TextFieldTest : public WidgetTest {
 protected:
  TextFieldTest() {
    input.setActiveHook([this](bool on) { keyboard.push_back(on); });
  }
  // 200 x 30 centred on (x, y).
  std::shared_ptr<TextField> make(const std::string& name, double x, double y, TextFieldOptions o = {},
                                  Group* parent = nullptr) {
    o.name = name;
    o.x = x;
    o.y = y;
    // The name is captured by value because the listener outlives this call; the log then tells
    // the fields apart, as in a:began: for an empty field a.
    o.listener = [this, name](const UserInputEvent& e) { events.push_back(name + ":" + e.phase + ":" + e.text); };
    return TextField::create(input, parent, o);
  }
  // Finds the first text inside a group of the face, which is what the user sees and may differ
  // from text(). The question mark makes a face without a text fail the comparison instead of
  // ending the test.
  std::string shown(TextField& field) {
    for (const auto& child : field.face().children()) {
      if (child->kind() != ObjectKind::Group) continue;
      for (const auto& inner : static_cast<Group&>(*child).children()) {
        if (inner->kind() == ObjectKind::Text) return static_cast<Text&>(*inner).text();
      }
    }
    return "?";
  }

  TextInput input{harness.loop(), harness.display()};
  std::vector<std::string> events;
  std::vector<bool> keyboard;
};

TEST_F(TextFieldTest, TapFocusesAndTypingEditsAndSubmits) {
  auto field = make("login", 160, 100);
  EXPECT_FALSE(field->hasFocus());
  harness.tap(160, 100);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_THAT(keyboard, ElementsAre(true));

  EXPECT_TRUE(input.insertText("bob"));
  EXPECT_TRUE(input.insertText("\xC3\xA9"));  // é
  // Backspace takes off a whole character: both bytes of the accented letter go, which leaves bob
  // and not a broken sequence.
  EXPECT_TRUE(input.backspace());
  EXPECT_TRUE(input.submit());
  EXPECT_EQ(field->text(), "bob");
  EXPECT_THAT(events, ElementsAre("login:began:", "login:editing:bob", "login:editing:bob\xC3\xA9", "login:editing:bob",
                                  "login:submitted:bob"));
  input.setFocus(nullptr);
  EXPECT_EQ(events.back(), "login:ended:bob");
  // The ended event has already come, but the keyboard's going down is checked after the loop has
  // had time to run.
  harness.advance(20);
  EXPECT_THAT(keyboard, ElementsAre(true, false));
  EXPECT_FALSE(input.insertText("x"));  // nobody listens now
}

TEST_F(TextFieldTest, EditingEventsTellWhatChanged) {
  auto field = make("f", 160, 100);
  std::vector<UserInputEvent> seen;
  field->setListener([&](const UserInputEvent& e) { seen.push_back(e); });
  input.setFocus(field.get());
  input.insertText("ab");
  input.insertText("c");
  input.backspace();
  ASSERT_EQ(seen.size(), 4u);
  // seen[0] is the began event and seen[1] the typing of ab, so seen[2] is the insertion of c
  // after two characters, at position 2.
  EXPECT_EQ(seen[2].oldText, "ab");
  EXPECT_EQ(seen[2].newCharacters, "c");
  EXPECT_EQ(seen[2].startPosition, 2u);
  EXPECT_EQ(seen[3].numDeleted, 1u);
  EXPECT_EQ(seen[3].text, "ab");
  EXPECT_EQ(seen[3].target, field.get());
}

TEST_F(TextFieldTest, SecureEntryShowsDotsAndKeepsTheText) {
  TextFieldOptions o;
  o.isSecure = true;
  o.placeholder = "Password";
  auto field = make("password", 160, 100, o);
  EXPECT_EQ(shown(*field), "Password");
  input.setFocus(field.get());
  // These are six characters in seven bytes, so the six dots below prove that masking counts
  // characters. A hex escape swallows any hex digits after it; the t ends it here, but a letter
  // from a to f would need a split literal.
  input.insertText("s3cr\xC3\xA9t");
  EXPECT_EQ(field->text(), "s3cr\xC3\xA9t");
  const std::string dot = "\xE2\x80\xA2";
  EXPECT_EQ(field->displayedText(), dot + dot + dot + dot + dot + dot);
  EXPECT_EQ(shown(*field), field->displayedText());
  // The mask affects just the picture, so switching it off brings the real text back.
  field->setSecure(false);
  EXPECT_EQ(shown(*field), "s3cr\xC3\xA9t");
}

TEST_F(TextFieldTest, FocusMovesFromOneFieldToAnother) {
  auto first = make("a", 160, 100);
  auto second = make("b", 160, 200);
  harness.tap(160, 100);
  harness.tap(160, 200);
  // The old field ends before the new one begins, so a listener never sees two fields active at
  // once.
  EXPECT_THAT(events, ElementsAre("a:began:", "a:ended:", "b:began:"));
  EXPECT_TRUE(second->hasFocus());
  EXPECT_THAT(keyboard, ElementsAre(true));  // the keyboard stayed up
}

struct Filtering {
  const char* type;
  const char* typed;
  const char* kept;
};

TEST_F(TextFieldTest, InputTypesKeepOnlyWhatTheyAllow) {
  // Unwanted characters are dropped one by one and the rest is kept. For decimal, 1.5.2,7 keeps
  // its first point and loses the second one and the comma, giving 1.527.
  const Filtering cases[] = {
      {"default", "a b\n\t1", "a b1"},
      {"number", "12a.3-", "123"},
      {"decimal", "1.5.2,7", "1.527"},
      {"phone", "+33 (0)6-12#x", "+33 (0)6-12#"},
      {"no-emoji", "hi\xF0\x9F\x98\x80!", "hi!"},
      {"email", "a@b.c", "a@b.c"},
      {"default", "bad\xFF\xC3", "bad"},  // broken UTF-8 is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TextFieldOptions o;
    o.inputType = c.type;
    auto field = make("f", 160, 100, o);
    input.setFocus(field.get());
    input.insertText(c.typed);
    EXPECT_EQ(field->text(), c.kept);
    // The fields share one place and one input, so each leaves before the next case makes its own.
    field->removeSelf();
  }
}

TEST_F(TextFieldTest, FieldIsDrawnAboveLaterObjectsAndHitFirst) {
  auto field = make("f", 160, 100);
  int coverTouched = 0;
  auto cover = harness.display().newRect(nullptr, 160, 100, 320, 200);  // made after the field
  // The comma expression counts the event and then returns true.
  cover->addTouchListener([&](const TouchEvent&) { return ++coverTouched, true; });
  harness.advance(20);
  EXPECT_EQ(harness.stage().children().back().get(), &input.overlay());
  harness.tap(160, 100);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(coverTouched, 0);
  harness.tap(10, 10);  // beside the field the cover is hit as usual
  // One tap brings two events, the touch and its release.
  EXPECT_EQ(coverTouched, 2);
}

TEST_F(TextFieldTest, PictureFollowsItsPlaceAndTheClipsAroundIt) {
  ScrollViewOptions so;
  so.anchorX = so.anchorY = 0;
  so.width = 320;
  so.height = 200;
  so.scrollHeight = 1000;
  auto scroll = ScrollView::create(app(), nullptr, so);
  auto field = make("f", 160, 300, {}, &scroll->content());  // below the viewport
  harness.advance(20);
  EXPECT_FALSE(field->face().isVisible);
  harness.tap(160, 300);  // on screen, but outside the list's clip
  EXPECT_FALSE(field->hasFocus());

  // The field lies at 300 in the content, so moving the content by -200 puts its face at 100 on
  // the screen, inside the 200-unit view.
  scroll->scrollToPosition(std::nullopt, -200, 0);
  harness.advance(20);
  EXPECT_TRUE(field->face().isVisible);
  EXPECT_DOUBLE_EQ(field->face().y, 100);
  harness.tap(160, 100);
  EXPECT_TRUE(field->hasFocus());

  field->x -= 4000;  // how screens hide a field
  harness.advance(20);
  EXPECT_DOUBLE_EQ(field->face().x, 160 - 4000);
  // Hiding a parent must hide the face too, though the field's own flag is unchanged.
  scroll->isVisible = false;
  harness.advance(20);
  EXPECT_FALSE(field->face().isVisible);
}

TEST_F(TextFieldTest, RemovedFieldTakesItsPictureAndTheFocusAlong) {
  auto field = make("f", 160, 100);
  input.setFocus(field.get());
  // The shared pointer made here is temporary and the handle does not own, so the test itself does
  // not keep the face alive.
  const Handle<Group> face = std::static_pointer_cast<Group>(field->face().shared_from_this());
  field->removeSelf();
  EXPECT_FALSE(input.hasFocus());
  harness.advance(20);
  EXPECT_FALSE(face);
  EXPECT_THAT(keyboard, ElementsAre(true, false));
}

}  // namespace
}  // namespace engine
