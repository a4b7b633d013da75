/*
 * Carries out the game's calls to the social network and turns its stream of events into one
 * answer per caller. Public calls end in send, which asks the graph, or in showDialog; both file
 * the caller's callback under the call id the network returns. Events come back through the
 * handler given to login, and onEvent sorts them by type to the waiting log-ins, to answer or to
 * onDialog. A request made while not connected first queues itself behind a log-in. Callbacks are
 * taken out of their containers before they run, so they may call back into the client, and work
 * left pending checks alive_ before touching it.
 */
#include "online/fb_manager.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "FB";
constexpr int kMaxPages = 200;  // 5000 friends at the graph's page size: a bound against a looping cursor

// Tells a real profile from an answer that parsed well but carries something else, such as an
// error body without an id.
bool isProfile(const Value& answer) {
  return answer.is_object() && answer.contains("id") && (answer["id"].is_string() || answer["id"].is_number());
}

// A list answer has "data" and no "id": a profile cannot be taken for one.
bool isList(const Value& answer) {
  return answer.is_object() && answer.contains("data") && answer["data"].is_array() && !answer.contains("id");
}

// Ids arrive as text or as integers, so 42 and "42" both become "42". Anything else gives an empty
// string, which callers take as "no id".
std::string idText(const Value& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<long long>());
  return {};
}

// Null stands both for a missing response and for text that does not parse, so callers can test
// the shape of the result without asking which it was.
Value decoded(const engine::SocialEvent& event) {
  if (!event.response) return Value();
  return engine::parseJson(*event.response).value_or(Value());
}

// An event without a response counts as failed even when isError is unset. A time-out and a failed
// log-in are covered too, since emptyEvent sets isError and leaves the response out.
bool failed(const engine::SocialEvent& event) { return event.isError || !event.response; }

// What a caller may see of an event: never its token.
Value failureRecord(const engine::SocialEvent& event) {
  Value record = {{"isError", true}, {"errorMessage", event.errorMessage}};
  if (event.response) record["response"] = *event.response;
  return record;
}

// Builds the log text from type, phase and message, for example "session login: denied". The token
// and the response stay out of it, so it can be logged for any event.
std::string describe(const engine::SocialEvent& event) {
  std::string text = event.type;
  if (!event.phase.empty()) text += " " + event.phase;
  if (!event.errorMessage.empty()) text += ": " + event.errorMessage;
  return text;
}

// Stands in for a network event when none came, so listeners handle a time-out or a failed log-in
// just as they handle a failed request.
engine::SocialEvent emptyEvent(const std::string& type, const std::string& why) {
  engine::SocialEvent e;
  e.type = type;
  e.isError = true;
  e.errorMessage = why;
  return e;
}

}  // namespace

FBManager::FBManager(engine::SocialNetwork& network, engine::Loop& loop, const Value& config, Log& log, Words words)
    : network_(network), loop_(loop), config_(config), log_(log), words_(std::move(words)) {}

// Pending callbacks hold a weak pointer to alive_ and do nothing once it has expired with the
// object. The time-outs are cancelled here, and listeners of requests still open are dropped
// without an answer.
FBManager::~FBManager() {
  *alive_ = false;
  for (auto& [id, pending] : requests_) loop_.cancel(pending.timeout);
}

// The section is looked up anew on each call: parseServer "dev" reads facebook.dev, and a
// parseServer that is not text falls back to facebook.prod.
const Value& FBManager::settings() const {
  const Value& server = field(config_, "parseServer");
  return field(field(config_, "facebook"), server.is_string() ? server.get<std::string>() : "prod");
}

std::string FBManager::appId() const {
  const Value& id = field(settings(), "id");
  return id.is_string() ? id.get<std::string>() : std::string();
}

std::string FBManager::graphUrl(const Value& config) {
  const Value& given = field(field(config, "facebook"), "graphUrl");
  // A configured address is returned as it stands, with no slash added.
  if (given.is_string() && !given.get<std::string>().empty()) return given.get<std::string>();
  const Value& parse = field(field(config, "parse"), "serverUrl");
  std::string origin = parse.is_string() ? parse.get<std::string>() : std::string("http://127.0.0.1:1337/parse");
  // Cuts the server address down to its origin. In the default one "://" is at index 4, so the
  // search for the path starts at 7, past both slashes, finds the slash at 21 and keeps the 21
  // characters before it. An address without a scheme is not cut.
  if (const auto scheme = origin.find("://"); scheme != std::string::npos) {
    if (const auto path = origin.find('/', scheme + 3); path != std::string::npos) origin.resize(path);
  }
  return origin + "/graph/";
}

// A numeric id is turned into text, and a missing name or picture becomes an empty string, so a
// record without an id is the one kind refused.
std::optional<Value> FBManager::socialFriend(const Value& record) {
  const std::string id = idText(field(record, "id"));
  if (id.empty()) return std::nullopt;
  const Value& name = field(record, "name");
  const Value& url = field(field(field(record, "picture"), "data"), "url");
  return Value{{"id", id},
               {"name", name.is_string() ? name : Value("")},
               {"picture", {{"data", {{"url", url.is_string() ? url : Value("")}}}}}};
}

// Runs fn on the loop instead of inside the caller's own call, and drops it when the client is
// gone by then. Used where the answer is already known, so that such callbacks do not run before
// the call returns.
void FBManager::later(std::function<void()> fn) {
  loop_.post([alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

bool FBManager::login(LoginListener listener, const std::vector<std::string>& extraPermissions) {
  if (!listener) return false;
  std::vector<std::string> permissions = {"public_profile", "user_friends"};
  permissions.insert(permissions.end(), extraPermissions.begin(), extraPermissions.end());
  // Queued before the network is asked, so an answer given during the call would already find the
  // listener. Overlapping log-ins share this queue, and the first session answer serves everybody
  // in it.
  logins_.push_back(std::move(listener));
  status_ = Status::CONNECTING;
  std::weak_ptr<bool> alive = alive_;
  // This handler is the one way into onEvent, and it brings request and dialog events as well as
  // those of the session.
  network_.login(
      appId(),
      [this, alive](const engine::SocialEvent& event) {
        if (!alive.expired()) onEvent(event);
      },
      permissions);
  return true;
}

void FBManager::logout(LogoutListener listener) {
  logoutListener_ = std::move(listener);
  status_ = Status::DISCONNECTING;
  // A friend list still being read compares this count when it finishes and is then not kept. The
  // token and the kept lists go at once, without waiting for the network to confirm, while the
  // status stays DISCONNECTING until the logout event.
  ++session_;
  token_.clear();
  playing_.list.reset();
  invitable_.list.reset();
  network_.logout();
}

void FBManager::onEvent(const engine::SocialEvent& event) {
  if (event.isError) {
    log_.write(kTag, "Error " + describe(event), 2);
    if (event.type == "session") {
      // The queue is emptied before the listeners run, because a listener may log in again and
      // must then land in a fresh queue, not in the one being walked.
      auto waiting = std::move(logins_);
      logins_.clear();
      for (auto& listener : waiting) listener(true, event);
    } else if (event.type == "request") {
      answer(event.callId, event);
    } else if (event.type == "dialog") {
      onDialog(event);
    }
    return;
  }
  if (event.type == "session" && event.phase == "login") {
    status_ = Status::CONNECTED;
    // With nobody waiting, for instance at the second event of two overlapping log-ins, only the
    // status is set and the token stays as it was.
    if (logins_.empty()) return;
    token_ = event.token;
    log_.write(kTag, "connected");
    auto waiting = std::move(logins_);
    logins_.clear();
    for (auto& listener : waiting) listener(false, event);
  } else if (event.type == "session" && event.phase == "logout") {
    status_ = Status::DISCONNECTED;
    // Taken out and reset first, so a listener that calls logout again can set a new one without
    // it being overwritten.
    if (auto listener = std::move(logoutListener_)) {
      logoutListener_ = nullptr;
      listener(event);
    }
  } else if (event.type == "dialog") {
    onDialog(event);
  } else if (event.type == "request") {
    answer(event.callId, event);
  }
}

// Sends without looking at the status; request is the entry that logs in first. Parameters that
// are not an object are sent as an empty one.
void FBManager::send(const std::string& path, RequestListener listener, const Value& params,
                     const std::string& method) {
  const engine::SocialCallId id = network_.request(path, method, params.is_object() ? params : Value::object());
  std::weak_ptr<bool> alive = alive_;
  // The time-out goes through answer like a real reply, so whichever comes first removes the entry
  // and the other finds nothing. The listener is therefore called once at most.
  const engine::TimerId timeout = loop_.performWithDelay(kRequestTimeoutMs, [this, alive, id, path] {
    if (alive.expired()) return;
    log_.write(kTag, "No answer to " + path, 2);
    answer(id, emptyEvent("request", "timeout"));
  });
  requests_[id] = {std::move(listener), timeout};
}

void FBManager::answer(engine::SocialCallId id, const engine::SocialEvent& event) {
  const auto it = requests_.find(id);
  if (it == requests_.end()) {
    log_.write(kTag, "An answer came after its request had timed out; dropped", 2);
    return;
  }
  // Moved out and erased before the call: the listener stays alive while it runs, even if it sends
  // further requests, as readPages does for its next page.
  Pending pending = std::move(it->second);
  requests_.erase(it);
  loop_.cancel(pending.timeout);
  if (pending.listener) pending.listener(event);
}

bool FBManager::request(const std::string& path, RequestListener listener, const Value& params,
                        const std::string& method) {
  if (path.empty() || !listener) return false;
  if (status_ == Status::CONNECTED) {
    send(path, std::move(listener), params, method);
    return true;
  }
  // Each run starts disconnected: the first request logs in again.
  login([this, path, listener = std::move(listener), params, method](bool isError, const engine::SocialEvent&) {
    if (isError) {
      log_.write(kTag, "Login error :(", 3);
      listener(emptyEvent("request", "login failed"));
      return;
    }
    send(path, listener, params, method);
  });
  return true;
}

// Fails in three ways: an error event, no response, or an answer without an id. In the last case
// the failure record still holds the response text, which may be the only hint of the cause.
void FBManager::getProfile(ProfileCallback callback, FailureCallback onFailure) {
  request("me", [this, callback = std::move(callback), onFailure = std::move(onFailure)](const engine::SocialEvent& e) {
    const Value answer = decoded(e);
    if (!failed(e) && isProfile(answer)) {
      if (callback) callback(answer);
      return;
    }
    log_.write(kTag, "The profile could not be read", 2);
    if (onFailure) onFailure(failureRecord(e));
  });
}

// Reads one page per request and calls itself with the next cursor until the list ends, so each
// page has its own time-out. A page that fails discards those already collected, and done gets the
// response text or, without one, the error message.
void FBManager::readPages(const std::string& path, Value params, Value collected,
                          std::function<void(bool ok, const Value& list, const std::string& text)> done) {
  request(
      path,
      [this, path, params, collected = std::move(collected), done](const engine::SocialEvent& e) mutable {
        const Value answer = decoded(e);
        if (failed(e) || !isList(answer)) {
          done(false, Value(), e.response.value_or(e.errorMessage));
          return;
        }
        for (const Value& record : answer["data"]) collected.push_back(record);
        const Value& paging = field(answer, "paging");
        const Value& after = field(field(paging, "cursors"), "after");
        // Another page needs a next link, a cursor that differs from the one just sent, and fewer
        // than 200 * 25 = 5000 records so far. The count is checked after a page is added, so 4990
        // records and a page of 25 end the reading at 5015.
        const bool more = field(paging, "next").is_string() && after.is_string() && after != field(params, "after") &&
                          collected.size() < static_cast<std::size_t>(kMaxPages) * 25;
        if (!more) {
          done(true, collected, "");
          return;
        }
        params["after"] = after;
        readPages(path, params, std::move(collected), done);
      },
      params);
}

void FBManager::getPlayingFriends(FriendsCallback callback) {
  getFriends(playing_, "me/friends", {{"fields", "id,picture,name"}}, std::move(callback));
}

void FBManager::getInvitableFriends(FriendsCallback callback) {
  getFriends(invitable_, "me/invitable_friends", {{"fields", "id,name,picture"}}, std::move(callback));
}

// Three cases: a kept list is answered from memory, a read under way takes the caller into its
// queue, and otherwise this caller starts the read. Even an empty callback is queued, because the
// queue's size shows that a read is running.
void FBManager::getFriends(FriendList& target, const std::string& path, const Value& params, FriendsCallback callback) {
  if (target.list) {
    // A kept list still answers on a later turn.
    later([list = *target.list, callback = std::move(callback)] {
      if (callback) callback(false, list);
    });
    return;
  }
  target.waiting.push_back(std::move(callback));
  if (target.waiting.size() > 1) return;  // already asked: one read answers everybody
  const int session = session_;
  // Points at playing_ or invitable_, members that live as long as the client; answers arriving
  // after its end are dropped before they get here.
  FriendList* list = &target;
  readPages(path, params, Value::array(),
            [this, list, session](bool ok, const Value& records, const std::string& text) {
              Value result = Value::array();
              if (ok) {
                for (const Value& record : records) {
                  if (auto friendRecord = socialFriend(record)) result.push_back(std::move(*friendRecord));
                }
                // Waiting callers get the result either way, but it is kept only if no log-out
                // came in between. A failed read keeps nothing, so the next call asks again.
                if (session == session_) list->list = result;
              }
              // Emptied before the callbacks run, so one that asks again after a failure finds an
              // empty queue and starts a new read.
              auto waiting = std::move(list->waiting);
              list->waiting.clear();
              for (auto& callback : waiting) {
                if (callback) callback(!ok, ok ? result : Value(text));
              }
            });
}

// Ids that are neither text nor integers are skipped. If none remain, or ids is not an array, no
// dialog opens and the callback gets an empty list.
bool FBManager::inviteFriends(const Value& ids, const Value& texts, InviteCallback callback) {
  std::vector<std::string> all;
  if (ids.is_array())
    for (const Value& id : ids)
      if (const std::string text = idText(id); !text.empty()) all.push_back(text);
  if (all.empty()) {
    later([callback = std::move(callback)] {
      engine::SocialEvent none;
      none.type = "dialog";
      if (callback) callback(none, Value::array());
    });
    return false;
  }
  showInviteFriendsListener_ = std::move(callback);
  std::vector<Value> batches;
  // 120 ids make batches of 50, 50 and 20; after the reversal the dialog for the last 20 opens
  // first and the one for the first 50 last.
  for (std::size_t i = 0; i < all.size(); i += kInviteBatch) {
    Value batch = Value::array();
    for (std::size_t j = i; j < std::min(all.size(), i + kInviteBatch); ++j) batch.push_back(all[j]);
    batches.push_back(std::move(batch));
  }
  // The last batch is shown first.
  std::reverse(batches.begin(), batches.end());
  // Without a dictionary the key itself is shown, and a key that is not text is looked up as an
  // empty one.
  auto word = [this](const Value& key) {
    const std::string k = key.is_string() ? key.get<std::string>() : std::string();
    return words_ ? words_(k) : k;
  };
  for (const Value& batch : batches) {
    std::string to;
    // Empty ids were filtered out above, so an empty string here means the first id, which takes
    // no comma before it.
    for (const Value& id : batch) to += (to.empty() ? "" : ",") + id.get<std::string>();
    inviteLists_.push_back(batch);
    const engine::SocialCallId id = network_.showDialog("apprequests", {{"title", word(field(texts, "title"))},
                                                                        {"message", word(field(texts, "message"))},
                                                                        {"to", to},
                                                                        {"data", "invite_friends"},
                                                                        {"frictionless", "1"}});
    // The batch is filed under its dialog's id, so dialogs may close in any order and each still
    // reports its own ids.
    inviteDialogs_[id] = batch;
  }
  return true;
}

void FBManager::onDialog(const engine::SocialEvent& event) {
  if (pickerDialogs_.erase(event.callId) > 0) {
    // The picker's result goes with the oldest id list still queued, which leaves the queue.
    Value ids = Value::array();
    if (!inviteLists_.empty()) {
      ids = inviteLists_.front();
      inviteLists_.pop_front();
    }
    if (showInviteFriendsListener_) showInviteFriendsListener_(event, ids);
    return;
  }
  if (const auto it = inviteDialogs_.find(event.callId); it != inviteDialogs_.end()) {
    const Value ids = std::move(it->second);
    inviteDialogs_.erase(it);
    // Found by content, not by position, since dialogs may close out of order. The list can also
    // be gone already, when a picker's result took it from the front of the queue.
    if (const auto open = std::find(inviteLists_.begin(), inviteLists_.end(), ids); open != inviteLists_.end())
      inviteLists_.erase(open);
    // The listener is not moved out here, because it hears once for each batch: 120 ids mean three
    // calls.
    if (showInviteFriendsListener_) showInviteFriendsListener_(event, ids);
  }
  if (const auto it = shares_.find(event.callId); it != shares_.end()) {
    ShareCallback callback = std::move(it->second);
    shares_.erase(it);
    // A feed dialog can close without an error and without posting, so only an answer whose text
    // contains "post_id" counts as shared.
    const bool posted = !event.isError && event.response && event.response->find("post_id") != std::string::npos;
    if (callback) callback(!posted);
  }
}

void FBManager::askNewPermissions(const std::vector<std::string>& permissions, LoginListener listener) {
  std::string names;
  for (const std::string& p : permissions) names += (names.empty() ? "" : ", ") + p;
  log_.write(kTag, "Ask some new permissions: " + names);
  login(std::move(listener), permissions);
}

// Merges the network's answer into permissions_, asks once for those it does not mention, then
// reads again. A failed read adds nothing and leaves the known entries as they are.
void FBManager::checkPermissions(const std::vector<std::string>& permissions, PermissionCallback callback) {
  request("me/permissions", [this, permissions, callback = std::move(callback)](const engine::SocialEvent& e) {
    const Value answer = decoded(e);
    for (const Value& entry : field(answer, "data").is_array() ? answer["data"] : Value::array()) {
      const Value& name = field(entry, "permission");
      // A declined permission is stored as false. It then counts as known and is not among those
      // asked for below.
      if (name.is_string()) permissions_[name.get<std::string>()] = field(entry, "status") == "granted";
    }
    if (!permissionsAsked_) {
      std::vector<std::string> unknown;
      for (const std::string& p : permissions)
        if (!permissions_.count(p)) unknown.push_back(p);
      if (!unknown.empty()) {
        for (const std::string& p : unknown) log_.write(kTag, "A permission was not asked: " + p);
        // Set before asking, since the log-in's listener calls checkPermissions again; without it,
        // a permission the network never lists would be asked for without end.
        permissionsAsked_ = true;
        // The outcome of the log-in is ignored; the second read of the permissions decides.
        askNewPermissions(unknown, [this, permissions, callback](bool, const engine::SocialEvent&) {
          checkPermissions(permissions, callback);
        });
        return;
      }
    }
    // The answer is about the first permission in the list; the others are only recorded in
    // permissions_. An empty list gives no value.
    std::optional<bool> granted;
    if (!permissions.empty())
      if (const auto it = permissions_.find(permissions.front()); it != permissions_.end()) granted = it->second;
    if (callback) callback(granted);
  });
}

void FBManager::customStory(const std::string& action, const Value& object, StoryCallback callback) {
  auto publish = [this, action, object, callback = std::move(callback)](std::optional<bool> granted) {
    // Declined and unknown are treated alike: both go on to the feed dialog.
    if (granted.value_or(false)) {
      const Value& ns = field(settings(), "namespace");
      // Namespace "ns" and action "win" give "me/ns:win".
      const std::string path = "me/" + (ns.is_string() ? ns.get<std::string>() : std::string()) + ":" + action;
      request(
          path,
          [callback](const engine::SocialEvent& e) {
            if (callback) callback(failed(e), decoded(e));
          },
          object, "POST");
      return;
    }
    // The story's callback gets no decoded answer on this way, only whether the share failed.
    share({{"link", field(object, "url")}}, [callback](bool isError) {
      if (callback) callback(isError, Value());
    });
  };
  // An entry already known, granted or declined, saves the request to the network.
  if (const auto it = permissions_.find("publish_actions"); it != permissions_.end()) {
    publish(it->second);
    return;
  }
  checkPermissions({"publish_actions"}, std::move(publish));
}

bool FBManager::share(const Value& params, ShareCallback callback) {
  if (status_ != Status::CONNECTED) {
    later([callback = std::move(callback)] {
      if (callback) callback(true);
    });
    return false;
  }
  shares_[network_.showDialog("feed", params)] = std::move(callback);
  return true;
}

bool FBManager::requestInvitableFriends(RequestListener listener) {
  if (!listener) return false;
  send("me/invitable_friends", std::move(listener), Value::object(), "GET");
  return true;
}

bool FBManager::showInviteFriendsDialog(InviteCallback listener) {
  if (!listener) return false;
  showInviteFriendsListener_ = std::move(listener);
  // The player picks the friends inside the dialog, so only its id is remembered and no list joins
  // inviteLists_.
  pickerDialogs_.insert(network_.showDialog("apprequests", {{"app_id", appId()}, {"message", "Invite Friends"}}));
  return true;
}

bool FBManager::requestFriends() {
  getInvitableFriends([this](bool isError, const Value& list) {
    if (isError)
      log_.write(kTag, "The invitable friends could not be read", 2);
    else
      log_.write(kTag, std::to_string(list.size()) + " invitable friends");
  });
  return true;
}

// "?a=1&b&c=x=y" gives a = "1", b = "" and c = "x=y", as only the first equals sign splits a pair.
// Values are not percent-decoded, and a repeated name keeps its last value.
std::map<std::string, std::string> FBManager::parseParams(const std::string& address) {
  std::map<std::string, std::string> params;
  if (address.find("fbconnect://") == std::string::npos) return params;
  const auto query = address.find('?');
  if (query == std::string::npos) return params;
  std::size_t at = query + 1;
  // at may equal the size after a trailing "&"; substr then gives an empty pair, which is skipped.
  // At the last pair end is the size, so at passes it and the loop stops.
  while (at <= address.size()) {
    const auto end = std::min(address.find('&', at), address.size());
    const std::string pair = address.substr(at, end - at);
    if (!pair.empty()) {
      const auto equals = pair.find('=');
      if (equals == std::string::npos)
        params[pair] = "";
      else
        params[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    at = end + 1;
  }
  return params;
}

bool FBManager::customShare(const std::string& value) {
  if (value.empty()) return false;
  // The post follows whatever the permissions answer was. It is sent from inside that answer, so
  // the two log lines come in order.
  request("me/permissions", [this, value](const engine::SocialEvent& permissions) {
    log_.write(kTag, "Permissions before the share: " + describe(permissions));
    request(
        "me/games.celebrate",
        [this](const engine::SocialEvent& posted) { log_.write(kTag, "Celebration: " + describe(posted)); },
        {{"victory", value}}, "POST");
  });
  return true;
}

}  // namespace vantrel
