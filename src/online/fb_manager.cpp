#include "online/fb_manager.hpp"

#include "core/log.hpp"
#include "core/services.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "FB";

bool isProfile(const Value& answer) {
  return answer.is_object() && answer.contains("id") && (answer["id"].is_string() || answer["id"].is_number());
}

// A profile answer has no "data", a list answer no "id": a late answer of one
// request cannot be taken for the other's.
bool isList(const Value& answer) {
  return answer.is_object() && answer.contains("data") && answer["data"].is_array() && !answer.contains("id");
}

std::string idText(const Value& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<long long>());
  return {};
}

}  // namespace

FBManager::FBManager(engine::SocialNetwork& network, engine::Loop& loop) : network_(network), loop_(loop) {}

FBManager::~FBManager() {
  *alive_ = false;
  if (timeout_) loop_.cancel(timeout_);
}

std::string FBManager::appId() {
  const Value& config = services().config;
  const Value& server = field(config, "parseServer");
  const Value& id =
      field(field(field(config, "facebook"), server.is_string() ? server.get<std::string>() : "prod"), "id");
  return id.is_string() ? id.get<std::string>() : std::string();
}

std::optional<Value> FBManager::socialFriend(const Value& record) {
  const std::string id = idText(field(record, "id"));
  if (id.empty()) return std::nullopt;
  const Value& name = field(record, "name");
  const Value& url = field(field(field(record, "picture"), "data"), "url");
  return Value{{"id", id},
               {"name", name.is_string() ? name : Value("")},
               {"picture", {{"data", {{"url", url.is_string() ? url : Value("")}}}}}};
}

void FBManager::login(LoginListener listener, const std::vector<std::string>& extraPermissions) {
  std::vector<std::string> permissions = {"public_profile", "user_friends"};
  permissions.insert(permissions.end(), extraPermissions.begin(), extraPermissions.end());
  logins_.push_back(std::move(listener));
  std::weak_ptr<bool> alive = alive_;
  network_.login(
      appId(),
      [this, alive](const engine::SocialEvent& event) {
        if (!alive.expired()) onEvent(event);
      },
      permissions);
}

void FBManager::logout() {
  ++session_;
  playing_.list.reset();
  invitable_.list.reset();
  network_.logout();
}

void FBManager::onEvent(const engine::SocialEvent& event) {
  if (event.type == "session") {
    if (event.phase != "login" || logins_.empty()) return;
    LoginListener listener = std::move(logins_.front());
    logins_.pop_front();
    if (event.isError) log(kTag, "Login failed: " + event.errorMessage, 2);
    if (listener) listener(event.isError, event);
    return;
  }
  if (event.type != "request") return;
  if (!inFlight_) {
    log(kTag, "An answer came after its request had timed out; dropped", 2);
    return;
  }
  const std::string text = event.response.value_or("");
  const Value answer = engine::parseJson(text).value_or(Value());
  const bool ok = !event.isError && !requests_.empty() && requests_.front().fits(answer);
  finish(ok, answer, event.isError && text.empty() ? event.errorMessage : text);
}

void FBManager::enqueue(Request request) {
  requests_.push_back(std::move(request));
  sendNext();
}

void FBManager::sendNext() {
  if (inFlight_ || requests_.empty()) return;
  inFlight_ = true;
  const Request& next = requests_.front();
  std::weak_ptr<bool> alive = alive_;
  timeout_ = loop_.performWithDelay(kRequestTimeoutMs, [this, alive] {
    if (alive.expired()) return;
    timeout_ = 0;
    log(kTag, "No answer to " + requests_.front().path, 2);
    finish(false, Value(), "timeout");
  });
  network_.request(next.path, "GET", next.params);
}

void FBManager::finish(bool ok, const Value& answer, const std::string& text) {
  if (timeout_) loop_.cancel(timeout_);
  timeout_ = 0;
  inFlight_ = false;
  if (requests_.empty()) return;
  Request done = std::move(requests_.front());
  requests_.pop_front();
  if (done.done) done.done(ok, answer, text);
  sendNext();
}

void FBManager::getProfile(ProfileCallback callback) {
  enqueue({"me", Value::object(), isProfile,
           [callback = std::move(callback)](bool ok, const Value& answer, const std::string&) {
             if (!ok) {
               log(kTag, "The profile could not be read", 2);
               return;
             }
             if (callback) callback(answer);
           }});
}

void FBManager::getPlayingFriends(FriendsCallback callback) { getFriends(playing_, "me/friends", std::move(callback)); }

void FBManager::getInvitableFriends(FriendsCallback callback) {
  getFriends(invitable_, "me/invitable_friends", std::move(callback));
}

void FBManager::getFriends(FriendList& target, const std::string& path, FriendsCallback callback) {
  if (target.list) {
    // A kept list still answers on a later turn.
    std::weak_ptr<bool> alive = alive_;
    loop_.post([alive, list = *target.list, callback = std::move(callback)] {
      if (!alive.expired() && callback) callback(false, list);
    });
    return;
  }
  target.waiting.push_back(std::move(callback));
  if (target.waiting.size() > 1) return;  // already asked
  const int session = session_;
  FriendList* list = &target;
  enqueue({path,
           {{"fields", "id,name,picture"}},
           isList,
           [this, list, session](bool ok, const Value& answer, const std::string& text) {
             Value result = Value::array();
             if (ok) {
               for (const Value& record : answer["data"]) {
                 if (auto friendRecord = socialFriend(record)) result.push_back(std::move(*friendRecord));
               }
               if (session == session_) list->list = result;
             }
             auto waiting = std::move(list->waiting);
             list->waiting.clear();
             for (auto& callback : waiting) {
               if (callback) callback(!ok, ok ? result : Value(text));
             }
           }});
}

}  // namespace vantrel
