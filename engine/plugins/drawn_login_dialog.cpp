/*
 * Draws a modal log-in panel out of the engine's own widgets and hands what the player typed to a
 * callback. ask() stores the callback and builds the panel on first use; the buttons and the
 * password field's return key lead to finish(). An answer does not take the panel down: the caller
 * either calls close() or asks again with a message, which keeps the typed name.
 */
#include "engine/plugins/drawn_login_dialog.hpp"

#include "engine/app.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/widgets/push_button.hpp"
#include "engine/widgets/text_field.hpp"

namespace engine {

namespace {

constexpr double kPanelHeight = 250;
const Color kBlue{0.23, 0.35, 0.6, 1};

}  // namespace

DrawnLoginDialog::~DrawnLoginDialog() {
  // Dropped first, so that nothing close() sets off can answer a caller while the dialog is being
  // destroyed.
  done_ = nullptr;
  close();
}

void DrawnLoginDialog::build() {
  Display& display = app_.display();
  const double w = display.contentWidth(), h = display.contentHeight();
  const double cx = display.contentCenterX(), cy = display.contentCenterY();
  // Leaves 15 units free on each side of a narrow screen and stops at 300: a width of 320 gives
  // 290, 480 gives 300.
  const double panelWidth = std::min(w - 30, 300.0);
  group_ = display.newGroup();
  group_->name = "social_login";

  // The backdrop takes every touch: nothing under the dialog moves while it is up.
  auto backdrop = display.newRect(group_.get(), cx, cy, w * 3, h * 3);
  backdrop->setFillColor(0, 0, 0, 0.6);
  backdrop->isHitTestable = true;
  backdrop->addTouchListener([](const TouchEvent&) { return true; });
  backdrop->addTapListener([](const TapEvent&) { return true; });

  auto panel = display.newRoundedRect(group_.get(), cx, cy, panelWidth, kPanelHeight, 8);
  panel->setFillColor(1, 1, 1, 1);
  auto header = display.newRect(group_.get(), cx, cy - kPanelHeight / 2 + 20, panelWidth, 40);
  header->setFillColor(kBlue.r, kBlue.g, kBlue.b, 1);
  auto title = display.newText(group_.get(), {"Log in to the social network", "", 15, 0, 0, "center"}, cx,
                               cy - kPanelHeight / 2 + 20);
  title->setFillColor(1, 1, 1, 1);

  message_ = display.newText(group_.get(), {" ", "", 12, panelWidth - 20, 0, "center"}, cx, cy - 65);
  message_->name = "social_login_message";
  message_->setFillColor(0.75, 0.1, 0.1, 1);

  TextFieldOptions field;
  field.width = panelWidth - 40;
  field.height = 30;
  field.x = cx;
  field.name = "social_login_name";
  field.placeholder = "Name";
  field.y = cy - 35;
  field.returnKey = "next";
  name_ = TextField::create(app_.textInput(), group_.get(), field);
  // The options object is reused, so what is not set again, such as the width and height, carries
  // over from the name field.
  field.name = "social_login_password";
  field.placeholder = "Password";
  field.y = cy + 5;
  field.isSecure = true;
  field.returnKey = "go";
  field.listener = [this](const UserInputEvent& e) {
    if (e.phase == "submitted") finish(true);
  };
  password_ = TextField::create(app_.textInput(), group_.get(), field);

  PushButtonOptions button;
  // Two buttons and a gap of 10 fill the fields' width: a panel of 300 gives 125 each, and 125 +
  // 10 + 125 = 300 - 40.
  button.width = (panelWidth - 50) / 2;
  button.height = 36;
  button.y = cy + 70;
  button.cornerRadius = 6;
  button.fontSize = 14;
  button.name = "social_login_cancel";
  button.label = "Cancel";
  button.x = cx - button.width / 2 - 5;
  button.fillDefault = {0.9, 0.9, 0.9, 1};
  button.onRelease = [this](const TouchEvent&) { finish(false); };
  PushButton::create(app_, group_.get(), button);
  button.name = "social_login_ok";
  button.label = "Log in";
  button.x = cx + button.width / 2 + 5;
  button.fillDefault = kBlue;
  button.fillOver = {0.18, 0.28, 0.5, 1};
  button.labelColorDefault = {1, 1, 1, 1};
  button.labelColorOver = {1, 1, 1, 0.7};
  button.onRelease = [this](const TouchEvent&) { finish(true); };
  PushButton::create(app_, group_.get(), button);
}

void DrawnLoginDialog::ask(const std::string& message, std::function<void(std::optional<SocialCredentials>)> done) {
  done_ = std::move(done);
  if (!group_) build();
  // An open panel is reused, and other objects may have come to lie over it since.
  group_->toFront();
  message_->setText(message.empty() ? " " : message);
  if (password_) password_->setText("");
}

void DrawnLoginDialog::finish(bool submitted) {
  if (!done_) return;
  std::optional<SocialCredentials> credentials;
  if (submitted) {
    // An empty name holds the answer back; done_ stays set, so the player can submit again.
    if (name_->text().empty()) {
      message_->setText("Enter the account's name and password.");
      return;
    }
    credentials = SocialCredentials{name_->text(), password_->text()};
  }
  // Once per ask: a second tap waits for the answer.
  auto done = std::move(done_);
  // A moved-from std::function has no specified state, so it is emptied explicitly, and before the
  // call, because the callback may call ask() and store a new one.
  done_ = nullptr;
  done(std::move(credentials));
}

void DrawnLoginDialog::close() {
  if (!group_) return;
  // Focus is given up first, so the text input is not left with a field that is going away.
  if (name_ && name_->hasFocus()) app_.textInput().setFocus(nullptr);
  if (password_ && password_->hasFocus()) app_.textInput().setFocus(nullptr);
  group_->removeSelf();
  group_.reset();
  message_.reset();
  name_.reset();
  password_.reset();
}

}  // namespace engine
