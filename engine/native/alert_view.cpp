/*
 * Builds a modal alert out of ordinary display objects: a dimming backdrop, a panel, two texts and
 * a row or column of buttons. The texts are made first because their heights decide the panel's
 * height, and the backdrop and panel are then pushed behind them. The first tap on a button
 * removes the whole group and posts the answer to the loop, so the callback runs outside the tap's
 * event handling. The listeners hold the loop by reference, so it must outlive the alert.
 */
#include "engine/native/alert_view.hpp"

#include <algorithm>

namespace engine {

namespace {

constexpr double kPadding = 14;
constexpr double kButtonHeight = 40;
constexpr double kGap = 8;

// Swallows touches and taps so nothing beneath reacts while the alert is up.
void swallowTouches(DisplayObject& object) {
  object.addTouchListener([](const TouchEvent&) { return true; });
  object.addTapListener([](const TapEvent&) { return true; });
}

}  // namespace

std::shared_ptr<Group> showAlertView(Display& display, Group& layer, Loop& loop, const std::string& title,
                                     const std::string& message, const std::vector<std::string>& buttons,
                                     std::function<void(const AlertAnswer&)> onAnswer) {
  // At least one label is guaranteed, which gives the user a way out and keeps labels.size() - 1
  // from wrapping below zero.
  const std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
  auto alert = display.newGroup(&layer);
  alert->name = "alert";
  const Bounds screen = display.screenBounds();
  auto backdrop = display.newRect(alert.get(), (screen.xMin + screen.xMax) / 2, (screen.yMin + screen.yMax) / 2,
                                  screen.width(), screen.height());
  backdrop->setFillColor(0, 0, 0, 0.55);
  swallowTouches(*backdrop);

  const double panelW = std::min(display.contentWidth() * 0.84, 300.0);
  const double textW = panelW - 2 * kPadding;
  auto titleText = display.newText(alert.get(), {title, "", 17, textW, 0, "center"}, 0, 0);
  auto messageText = display.newText(alert.get(), {message, "", 14, textW, 0, "center"}, 0, 0);
  titleText->setFillColor(0.1, 0.1, 0.15);
  messageText->setFillColor(0.25, 0.25, 0.3);
  const bool sideBySide = labels.size() <= 2;
  // Up to two buttons share one row; three are stacked and need 3 * 40 + 2 * 8 = 136.
  const double buttonsH = sideBySide ? kButtonHeight : labels.size() * kButtonHeight + (labels.size() - 1) * kGap;
  const double panelH = kPadding + titleText->height() + kGap + messageText->height() + kPadding + buttonsH + kPadding;

  const double cx = display.contentCenterX(), cy = display.contentCenterY();
  auto panel = display.newRoundedRect(alert.get(), cx, cy, panelW, panelH, 12);
  panel->setFillColor(0.97, 0.97, 0.98);
  swallowTouches(*panel);
  // The order matters: the backdrop is sent back last and so ends up beneath the panel, which
  // itself lies beneath the texts.
  panel->toBack();
  backdrop->toBack();

  // From here y is the top edge of the next item, while objects are placed by their centres, hence
  // the added half heights.
  double y = cy - panelH / 2 + kPadding;
  titleText->x = cx;
  titleText->y = y + titleText->height() / 2;
  y += titleText->height() + kGap;
  messageText->x = cx;
  messageText->y = y + messageText->height() / 2;
  y += messageText->height() + kPadding;

  Handle<Group> handle(alert);
  // One flag shared by all the buttons, so a second tap on any of them cannot answer again.
  auto answered = std::make_shared<bool>(false);
  const double left = cx - panelW / 2 + kPadding;
  // With a 300 wide panel textW is 272, so two buttons get (272 - 8) / 2 = 132 each, centred 70 to
  // either side of cx.
  const double width = sideBySide ? (textW - (labels.size() - 1) * kGap) / labels.size() : textW;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const double bx = sideBySide ? left + i * (width + kGap) + width / 2 : cx;
    const double by = sideBySide ? y + kButtonHeight / 2 : y + i * (kButtonHeight + kGap) + kButtonHeight / 2;
    auto button = display.newRoundedRect(alert.get(), bx, by, width, kButtonHeight, 8);
    button->name = "alert_button_" + std::to_string(i + 1);
    button->setFillColor(0.2, 0.45, 0.9);
    auto label = display.newText(alert.get(), {labels[i], "", 15}, bx, by);
    label->setFillColor(1, 1, 1);
    button->addTouchListener([](const TouchEvent&) { return true; });
    button->addTapListener([&loop, handle, answered, onAnswer, i](const TapEvent&) {
      if (*answered) return true;
      *answered = true;
      if (auto* group = handle.get()) group->removeSelf();
      // The task owns copies of the callback and index, as the button is already removed. The
      // index counts from 0, so alert_button_1 answers 0.
      if (onAnswer) loop.post([onAnswer, i] { onAnswer({static_cast<int>(i), false}); });
      return true;
    });
  }
  alert->toFront();
  return alert;
}

}  // namespace engine
