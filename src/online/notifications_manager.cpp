/*
 * Turns push events into a backend registration and a small cookie file. registerDevice starts the
 * wait for a token; onEvent ends it, stores the token and, with an Apple config, passes it to
 * createInstallation, which sends it and writes the returned id to the file. With an Android
 * config the stored token is sent when registerDevice is next called. Callbacks hold a weak_ptr to
 * alive_, so one that comes after destruction does nothing.
 */
#include "online/notifications_manager.hpp"

#include "core/log.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

// The device token is no secret of the player's, but it is the device's address: only a prefix is logged.
std::string shortToken(const std::string& token) { return token.substr(0, 8) + "..."; }

}  // namespace

NotificationsManager::NotificationsManager(engine::Push& push, engine::Loop& loop, const engine::Files& files,
                                           const Value& config, Log& log, RegisterDevice registerDevice)
    : push_(push), loop_(loop), files_(files), config_(config), log_(log), registerDevice_(std::move(registerDevice)) {
  log_.write("NOTIFS", "Add runtime");
  std::weak_ptr<bool> alive = alive_;
  push_.onEvent = [this, alive](const engine::PushEvent& event) {
    if (!alive.expired()) onEvent(event);
  };
}

NotificationsManager::~NotificationsManager() {
  *alive_ = false;
  cancelTimer();
  // push_ outlives this object, so the handler holding this is taken back.
  push_.onEvent = nullptr;
}

void NotificationsManager::cancelTimer() {
  // Zero means that no timer is pending, which is also what waitingForToken tests.
  if (notifTimer_) loop_.cancel(notifTimer_);
  notifTimer_ = 0;
}

void NotificationsManager::registerDevice() {
  log_.write("NOTIFS", "Ask notifications permission");
  if (truthy(field(config_, "apple"))) {
    // A second call arms a new limit; the earlier one is let go, not cancelled.
    std::weak_ptr<bool> alive = alive_;
    // The timer's callback needs its own id, known only once performWithDelay returns, so both
    // share this box. If two calls arm timers 5 and 6, timer 5 finds notifTimer_ at 6 and leaves
    // it; timer 6 finds its own id and clears it.
    std::shared_ptr<engine::TimerId> self = std::make_shared<engine::TimerId>(0);
    *self = loop_.performWithDelay(kRegistrationTimeoutMs, [this, alive, self] {
      if (alive.expired()) return;
      if (notifTimer_ == *self) notifTimer_ = 0;
      removeInstallation();
    });
    // Set before asking, so that an event raised during registerForNotifications already finds the
    // timer to cancel.
    notifTimer_ = *self;
    push_.registerForNotifications();
  } else if (truthy(field(config_, "android")) && deviceToken_) {
    createInstallation(*deviceToken_);
  }
}

void NotificationsManager::onEvent(const engine::PushEvent& event) {
  log_.write(
      "NOTIFICATIONS",
      "Event " + Value{{"type", event.type}, {"isError", event.isError}, {"name", event.name}, {"custom", event.custom}}
                     .dump());
  // Comes before the early returns, so an error ends the wait just as a token does.
  cancelTimer();
  if (event.isError) {
    removeInstallation();
    return;
  }
  if (event.type == "remote") {
    log_.write("NOTIFICATIONS", "New event: " + event.name + " - content: " + event.custom.dump());
    return;
  }
  if (event.type != "remoteRegistration") return;
  deviceToken_ = event.token;
  if (truthy(field(config_, "apple"))) createInstallation(event.token);
}

void NotificationsManager::createInstallation(const std::string& token) {
  log_.write("NOTIFS", "Create new parse installation");
  if (!registerDevice_) return;
  std::weak_ptr<bool> alive = alive_;
  registerDevice_(token, [this, alive, token](const Value& answer) {
    if (alive.expired()) return;
    const Value& response = field(answer, "response");
    // An answer with an error counts as failed even if it also has a response; nothing is written
    // then, and an earlier cookie file stays as it was.
    if (!response.is_object() || answer.contains("error")) return;
    const Value& id = field(response, "objectId");
    if (!id.is_string()) return;
    log_.write("NOTIFS", "Response id: " + id.get<std::string>() + " for " + shortToken(token));
    const Value cookie = {{"installation_id", id}, {"device_token", token}};
    if (!files_.write(kCookieFile, cookie.dump(), engine::Folder::Documents))
      log_.write("NOTIFS", "The installation could not be kept", 3);
  });
}

void NotificationsManager::removeInstallation() {
  log_.write("NOTIFS", "Remove parse installation");
  // Only read: the backend's installation stays.
  if (const auto text = files_.read(kCookieFile, engine::Folder::Documents)) (void)engine::parseJson(*text);
}

}  // namespace vantrel
