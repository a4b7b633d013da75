/*
 * Shows who won a match and lets the player open the details, close the card or share the result.
 * show() keeps the match record in data_, wires the controls, displays the card and then adjusts
 * it: the share box is set up from the connection and the game's shared flag, and raiseWinner()
 * moves the winning row. The details button is the one that acts on a ticked box, through share(),
 * before it hides the card.
 */
#include "popups/end_match_popup.hpp"

#include "model/game.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

namespace {

constexpr const char* kFrames = "end_match_popup";

std::int64_t autoCheckSeconds(const Value& config) {
  const Value& v = field(config, "facebookShareAutoCheckTime");
  // Without a numeric setting the interval is 86400 seconds, which is one day.
  return v.is_number() ? static_cast<std::int64_t>(v.get<double>()) : 86400;
}

}  // namespace

EndMatchPopup::EndMatchPopup(const PopupContext& context, ResultCardContext cards)
    : Popup(context),
      cards_(std::move(cards)),
      share_(cards_.settings, "fb_endmatch", autoCheckSeconds(context.ui.config)) {
  create();
}

void EndMatchPopup::create() {
  frameGroup = kFrames;
  _create();
}

double EndMatchPopup::frameNumber(const char* name, const char* key) const {
  const Value* frame = context().ui.screens.findFrame(name, kFrames);
  // A missing frame gives an empty value, which ends as 0 below. The reference keeps the temporary
  // alive until the return.
  const Value& v = frame ? field(*frame, key) : Value();
  return v.is_number() ? v.get<double>() : 0;
}

void EndMatchPopup::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  data_ = data.is_object() ? data : Value::object();
  std::weak_ptr<Popup> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<EndMatchPopup>(weak.lock()); };
  if (sceneFiller) {
    // The story is shared before the hide, while the card is still up. The local shared pointer
    // keeps the popup alive through all the steps.
    sceneFiller->registerEvent("details_btn", "onClick", [self](const UiEvent& e) {
      auto popup = self();
      if (popup) {
        if (popup->share_.checked()) popup->share();
        popup->context().playSound("buttonDown");
      }
      if (e.release) e.release();
      if (popup) popup->hide({true});
    });
    sceneFiller->registerEvent("close_btn", "onClick", [self](const UiEvent& e) {
      if (e.release) e.release();
      if (auto popup = self()) popup->hide({false});
    });
    sceneFiller->registerEvent("touchzone_close", "onClick", [self](const UiEvent&) {
      if (auto popup = self()) popup->hide({false});
    });
    sceneFiller->registerEvent("share_fb_touchzone", "onClick", [self](const UiEvent&) {
      if (auto popup = self()) popup->share_.flip(popup->cards_.now());
    });
  }
  _show(std::move(onShown), std::move(onHidden), data_);
  context().playSound("win");
  // The steps below change elements through the filler, and raiseWinner() uses it without a check
  // of its own.
  if (!sceneFiller) return;
  const Value& id = field(data_, "game");
  const auto game = id.is_string() && cards_.findGame ? cards_.findGame(id.get<std::string>()) : nullptr;
  // A game already marked as shared is reported to the box; share() is what sets that mark.
  share_.setUp(*sceneFiller, cards_.isFacebookConnected && cards_.isFacebookConnected(), game && game->shared,
               cards_.now());
  raiseWinner();
}

void EndMatchPopup::raiseWinner() {
  SceneFiller& f = *sceneFiller;
  // Each side's avatar takes the size the board chose for it, its gain shows by its flag.
  for (const char* n : {"1", "2"}) {
    const std::string side = n;
    const Value* frame = context().ui.screens.findFrame("avatar_" + side, kFrames);
    const double laidOut = frame && field(*frame, "w").is_number() ? (*frame)["w"].get<double>() : 0;
    const Value& w = field(data_, "width_" + side);
    // One factor serves both axes, so the picture keeps its proportions: laid out at 100 with a
    // given width of 80, it is scaled by 0.8. The test for a positive width also prevents a
    // division by zero.
    if (engine::DisplayObject* avatar = f.getElement("avatar_" + side); avatar && laidOut > 0 && w.is_number()) {
      avatar->xScale = w.get<double>() / laidOut;
      avatar->yScale = avatar->xScale;
    }
    // The number 0 is tested besides truthy(), so a flag of 0 hides the gain just as a missing one
    // does.
    const double visible = truthy(field(data_, "isVisible" + side)) && field(data_, "isVisible" + side) != 0 ? 1 : 0;
    for (const char* gain : {"gain_icon_", "gain_"})
      if (engine::DisplayObject* o = f.getElement(gain + side)) o->alpha = visible;
  }
  // Any value other than 1, a missing one included, counts as a win for side 2.
  const bool first = field(data_, "winner") == 1;
  const std::string n = first ? "1" : "2";
  // An absent object is skipped, but an absent key gives 0 and would move the object there, so the
  // layout must define the keys used below.
  auto moveTo = [&](engine::DisplayObject* object, const std::string& frame, const char* key) {
    if (object) object->y = frameNumber(frame.c_str(), key);
  };
  moveTo(f.getGroup("player_" + n), "player_" + n, "y_win");
  moveTo(f.getElement("username_" + n), "username_" + n, "y_win");
  moveTo(f.getElement("avatar_" + n), "avatar_" + n, "y_win");
  moveTo(f.getElement("separator"), "separator", first ? "y_1" : "y_2");
  // The layout puts the crown over side 1.
  if (!first) moveTo(f.getElement("couronne"), "couronne", "y_2");
}

void EndMatchPopup::share() {
  const Value& id = field(data_, "game");
  const std::string gameId = id.is_string() ? id.get<std::string>() : std::string();
  // The outcome is told from side 1's view: winner 1 passes true, anything else false.
  if (cards_.winMatch) cards_.winMatch(gameId, field(data_, "winner") == 1);
  if (auto game = cards_.findGame ? cards_.findGame(gameId) : nullptr) game->shared = true;
  if (cards_.savePlayer) cards_.savePlayer();
}

}  // namespace vantrel
