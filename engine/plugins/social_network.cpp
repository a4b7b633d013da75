/*
 * Answers social calls with a "not available" error, sent through the loop as an event, so a
 * caller needs no special case for a missing network. login() has to come first, because it sets
 * the listener without which send() drops the event. logout() is the exception and sends its event
 * without an error.
 */
#include "engine/plugins/social_network.hpp"

namespace engine {

namespace {

SocialEvent failure(const std::string& type, const std::string& phase = "") {
  SocialEvent e;
  e.type = type;
  e.phase = phase;
  e.isError = true;
  e.errorMessage = "social network not available";
  return e;
}

}  // namespace

void UnavailableSocialNetwork::send(SocialEvent event) {
  // The listener of the last log-in at the time of the call hears of it.
  if (!listener_) return;
  std::weak_ptr<bool> alive = alive_;
  loop_.post([alive, listener = listener_, event = std::move(event)] {
    if (!alive.expired()) listener(event);
  });
}

void UnavailableSocialNetwork::login(const std::string&, Listener listener, const std::vector<std::string>&) {
  listener_ = std::move(listener);
  send(failure("session", "login"));
}

void UnavailableSocialNetwork::logout() {
  SocialEvent e;
  e.type = "session";
  e.phase = "logout";
  send(e);
}

SocialCallId UnavailableSocialNetwork::request(const std::string&, const std::string&, const Json&) {
  SocialEvent e = failure("request");
  // Numbered although it fails, so the caller can match the event to its call.
  e.callId = ++lastCall_;
  send(e);
  return e.callId;
}

SocialCallId UnavailableSocialNetwork::showDialog(const std::string&, const Json&) {
  SocialEvent e = failure("dialog");
  e.callId = ++lastCall_;
  send(e);
  return e.callId;
}

}  // namespace engine
