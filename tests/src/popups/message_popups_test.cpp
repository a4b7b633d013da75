/*
 * Follows the message and simple popups from the data they are opened with to the answer their
 * opener receives. One table runs MessagePopup::prepareData alone; the other tests open popups
 * through the manager in a running test app and read the texts back from the layout by element
 * name. Time moves only when a test advances it, so a show or a tap is followed by an advance
 * before the result is checked. Taps land on fixed coordinates, so moving a control in the layout
 * breaks these tests even if it still behaves the same.
 */
#include "../game_resources.hpp"
#include "core/enums.hpp"
#include "core/sounds.hpp"
#include "engine/display/text.hpp"
#include "popup_fixture.hpp"
#include "popups/message_popup.hpp"

namespace vantrel::testing {
namespace {

const engine::ResourceFolders& kResources = gameResources();

TEST(MessagePopupData, DefaultsCodeSuffixAndFontScaling) {
  struct Case {
    const char* what;
    Value data;
    double gameScale;
    Value fontSize;
    Value code;
    Value text;
  };
  // Both tablet rows grow by 4/3 (15 to 20, 12 to 16), not by the 1.7 passed as game scale. A code
  // of 0 counts as given and gets its suffix; a missing code leaves the suffix empty.
  const Case cases[] = {
      {"no data", Value(), 1, 15, "", "error_unknown"},
      {"tablet default", Value::object(), 1.7, 20, "", "error_unknown"},
      {"phone keeps 12", {{"fontSize", 12}}, 1, 12, "", "error_unknown"},
      {"tablet 12 becomes 16", {{"fontSize", 12}}, 1.7, 16, "", "error_unknown"},
      {"code 0 still shows", {{"error_code", 0}, {"popup_txt", "oops"}}, 1, 15, " - Code: 0", "oops"},
      {"code 209", {{"error_code", 209}, {"popup_txt", "oops"}}, 1, 15, " - Code: 209", "oops"},
      {"code, no text", {{"error_code", 5}}, 1, 15, " - Code: 5", Value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Value data = MessagePopup::prepareData(c.data, c.gameScale);
    EXPECT_EQ(data["fontSize"], c.fontSize);
    EXPECT_EQ(data["error_code"], c.code);
    // The row with code 5 and no text expects null: the error_unknown default is filled in when
    // there is no code either.
    EXPECT_EQ(field(data, "popup_txt"), c.text);
    EXPECT_EQ(data["popup_logo"], "assets/popups/small_popup/connexion/illu_connexion.png");
    EXPECT_EQ(data["logo_width"], 243);
    EXPECT_EQ(data["logo_height"], 189);
    EXPECT_EQ(data["color"], "green");
  }
  // Data from the caller wins over the defaults, so red is not replaced by green.
  EXPECT_EQ(MessagePopup::prepareData({{"color", "red"}, {"logo_width", 100}}, 1)["color"], "red");
}

class MessagePopups : public PopupFixture {
 protected:
  void SetUp() override { startPopups("iphone5", kResources); }

  // A text of the current popup's card.
  engine::Text* textElement(const std::string& name) {
    Popup* popup = manager->currentPopup();
    if (!popup || !popup->sceneFiller) return nullptr;
    return dynamic_cast<engine::Text*>(popup->sceneFiller->getElement(name));
  }
  std::string textOf(const std::string& name) {
    engine::Text* text = textElement(name);
    return text ? text->text() : "<none>";
  }
};

TEST_F(MessagePopups, EveryPopupNameOfTheGameIsInTheRegistryFile) {
  const auto file = loadFile(*services_.files, "data/popups.json");
  ASSERT_TRUE(file && file->is_object());
  for (const char* name :
       {"message", "simple", "rate", "buy_playlist", "end_match_popup", "level_up_popup", "resume", "searchable_popup",
        "user_search_popup", "accept_lives", "connection", "get_lives", "unlimited_lives_popup"}) {
    // EXPECT rather than ASSERT, so one run lists all the missing names.
    EXPECT_TRUE(file->contains(name)) << name;
  }
  EXPECT_TRUE(manager->isRegistered("message"));
  EXPECT_TRUE(manager->isRegistered("simple"));
}

TEST_F(MessagePopups, ShowErrorAlwaysShowsACode) {
  int closed = 0;
  // The data is empty, and prepareData alone would then leave the suffix empty. The 0 expected
  // below therefore has to be added on the way from showError to the popup.
  manager->showError(Value::object(), "generic", "", [&] { ++closed; });
  harness().advance(250);
  EXPECT_EQ(textOf("message"), "error_unknown - Code: 0");
  EXPECT_EQ(linesWith({"ERROR", "code: 0 - text: error_unknown"}), 1u);
  manager->closeCurrentPopup();
  harness().advance(300);
  EXPECT_EQ(closed, 1);
}

TEST_F(MessagePopups, ErrorPresenterShowsTheMessageAndReportsTheClose) {
  MessageErrorPresenter presenter(services_.shell, harness().loop());
  int closed = 0;
  presenter.showError({{"code", 141}, {"error", "boom"}}, [&] { ++closed; });
  harness().advance(250);
  // Checks that a code suffix is there without pinning the number after it.
  EXPECT_NE(textOf("message").find(" - Code: "), std::string::npos);
  harness().tap(160, 429);  // the button
  harness().advance(300);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(manager->currentPopup(), nullptr);
}

TEST_F(MessagePopups, CallbackKeepsTheMessageOpen) {
  Answers answers;
  auto popup = manager->show("message", {{"popup_txt", "hello"}, {"btn_txt", "popup_ok"}}, answers.callback());
  ASSERT_NE(popup, nullptr);
  int runs = 0;
  // Set after the popup is shown but before the tap. With a callback in place the button runs it
  // instead of closing, so the popup stays active and the opener gets no answer. The cast is
  // unchecked and relies on "message" creating a MessagePopup.
  std::static_pointer_cast<MessagePopup>(popup)->callback = [&] { ++runs; };
  harness().advance(250);
  EXPECT_EQ(textOf("message"), "hello");
  ASSERT_NE(popup->sceneFiller->getElement("illustration"), nullptr);
  // The default logo width of 243 is drawn at 1/1.8 of its size: 135 units.
  EXPECT_NEAR(popup->sceneFiller->getElement("illustration")->width(), 243 / 1.8, 1e-9);
  harness().tap(160, 429);
  harness().advance(300);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(popup->active);
  EXPECT_TRUE(answers.calls.empty());
}

TEST_F(MessagePopups, MessageControlsCloseWithoutAnswer) {
  struct Control {
    const char* name;
    double x, y;
  };
  for (const Control& c :
       {Control{"close_btn", 282, 112}, Control{"touchzone_close", 160, 20}, Control{"ok_btn", 160, 429}}) {
    SCOPED_TRACE(c.name);
    // The callback keeps a pointer to this object, so the popup must have closed and answered
    // before the pass ends.
    Answers answers;
    manager->show("message", {{"popup_txt", "hello"}}, answers.callback());
    harness().advance(250);
    harness().tap(c.x, c.y);
    harness().advance(300);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_TRUE(answers.calls[0].empty());
  }
}

TEST_F(MessagePopups, SimpleAnswersAStatus) {
  struct Control {
    const char* name;
    double x, y;
    Status answer;
  };
  for (const Control& c :
       {Control{"left_btn", 94, 349, Status::SUCCESS}, Control{"right_btn", 226, 349, Status::FAIL},
        Control{"close_btn", 282, 192, Status::NONE}, Control{"touchzone_close", 160, 40, Status::NONE}}) {
    SCOPED_TRACE(c.name);
    Answers answers;
    manager->show("simple", {{"popup_txt", "leave?"}, {"btn_txt_left", "popup_ok"}, {"btn_txt_right", "popup_no"}},
                  answers.callback());
    harness().advance(250);
    EXPECT_EQ(textOf("question"), "leave?");
    harness().tap(c.x, c.y);
    harness().advance(300);
    ASSERT_EQ(answers.calls.size(), 1u);
    // Unlike the message popup, closing by the button or the zone still answers one value, NONE;
    // the manager's own close below gives an empty list.
    EXPECT_EQ(answers.calls[0], (Values{toInt(c.answer)}));
  }
  // Closed by the manager (scene change, back key) it answers nothing.
  Answers answers;
  manager->show("simple", {{"popup_txt", "leave?"}}, answers.callback());
  harness().advance(250);
  EXPECT_TRUE(manager->backKey());
  harness().advance(300);
  ASSERT_EQ(answers.calls.size(), 1u);
  EXPECT_TRUE(answers.calls[0].empty());
}

TEST_F(MessagePopups, TabletBodyFontIsScaled) {
  // Replaces the iphone5 app from SetUp; startPopups drops the old popups before it starts the new
  // app.
  startPopups("ipad", kResources);
  manager->showError(Value::object(), "generic", "", nullptr, 12);
  harness().advance(250);
  engine::Text* text = textElement("message");
  ASSERT_NE(text, nullptr);
  EXPECT_DOUBLE_EQ(text->fontSize(), 16);
}

}  // namespace
}  // namespace vantrel::testing
