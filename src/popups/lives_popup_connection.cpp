/*
 * Logs the player in to the social network and asks the server to link the account. The facebook
 * button hands its release function to link(), which runs the log-in, then the request, and ends
 * each path in one shared finish step that frees the button and hides the popup with the answer.
 * An error, a refusal or a plain close is turned into an answer by failureAnswer(), so the opener
 * can tell it from the false that means success.
 */
#include "popups/lives_popup_connection.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "online/server_api.hpp"

namespace vantrel {

LivesPopupConnection::LivesPopupConnection(const PopupContext& context, LivesContext lives)
    : Popup(context), lives_(std::move(lives)) {
  create();
}

void LivesPopupConnection::create() {
  frameGroup = "lives_popup_connection";
  _create();
}

Value LivesPopupConnection::failureAnswer(const Value& error) {
  return truthy(error) ? error : Value{{"code", kClosedByPlayer}};
}

bool LivesPopupConnection::hide(const Values& answer) {
  // Only an empty list is replaced. The {false} of a successful link is not empty and passes
  // through unchanged.
  return _hide(answer.empty() ? Values{failureAnswer(Value())} : answer);
}

void LivesPopupConnection::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  if (sceneFiller) {
    std::weak_ptr<Popup> weak = weak_from_this();
    sceneFiller->registerEvent("close_btn", "onClick", [weak](const UiEvent& e) {
      if (auto self = weak.lock()) self->hide({failureAnswer(Value())});
      if (e.release) e.release();
    });
    sceneFiller->registerEvent("touchzone_close", "onClick", [weak](const UiEvent&) {
      if (auto self = weak.lock()) self->hide({failureAnswer(Value())});
    });
    sceneFiller->registerEvent("facebook_btn", "onClick", [weak](const UiEvent& e) {
      // link() takes over the release and calls it when the attempt ends. If the popup is gone, no
      // attempt starts and the button is released at once.
      if (auto self = std::static_pointer_cast<LivesPopupConnection>(weak.lock()))
        self->link(e.release);
      else if (e.release)
        e.release();
    });
  }
  _show(std::move(onShown), std::move(onHidden), data);
}

void LivesPopupConnection::link(std::function<void()> release) {
  std::weak_ptr<Popup> weak = weak_from_this();
  // The button stays off until the attempt is over, whichever way it ends.
  auto finish = [weak, release](const Value& answer) {
    if (release) release();
    if (auto self = weak.lock()) self->hide({answer});
  };
  // The callbacks capture these instead of the popup, so a link that completes after the card is
  // gone is still recorded and saved. The player must therefore outlive the attempt.
  Player& player = lives_.player;
  ServerAPI* backend = lives_.backend;
  Log& log = context().ui.log;
  Promise(context().ui.app.loop(), player.facebookLogin())
      .and_then(
          [&player, backend, &log, finish](Deferred, const Values& login) {
            // The simulator's log-in gives an account to sign in with, nothing to link.
            const bool linkable = login.size() > 1 && login[1] == true;
            if (!linkable || !backend) {
              finish(failureAnswer(Value()));
              return;
            }
            backend->request("facebook_link", login[0], [&player, &log, finish](bool isError, const Value& answer) {
              if (isError) {
                finish(failureAnswer(answer));
                return;
              }
              log.write("FBCONNECT", "The account is linked to the social network", 1);
              player.setFacebookConnected(true);
              player.save();
              finish(false);
            });
          },
          [finish](Deferred, const Values& error) { finish(failureAnswer(error.empty() ? Value() : error[0])); });
}

}  // namespace vantrel
