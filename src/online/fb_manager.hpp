#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/plugins/social_network.hpp"

namespace vantrel {

class Log;

// The game's client of the social network: log-in with permissions, log-out, graph
// requests, the player's profile, the friends who play and who could be invited
// ({id, name, picture {data {url}}} records, kept for the run), app-request dialogs
// in batches of 50, the permission to publish and open-graph stories with the feed
// share as their fallback. Each graph request and dialog gets its own answer, bounded
// by a time-out, so concurrent callers never wait for ever.
class FBManager {
 public:
  enum class Status { DISCONNECTED = 1, CONNECTING = 2, CONNECTED = 3, DISCONNECTING = 4 };
  static constexpr double kRequestTimeoutMs = 20000;
  static constexpr std::size_t kInviteBatch = 50;

  // isError false on success; the event carries the access token (never logged) and its expiry.
  using LoginListener = std::function<void(bool isError, const engine::SocialEvent& event)>;
  using LogoutListener = std::function<void(const engine::SocialEvent& event)>;
  // The request's event: a failure has isError set, or no response.
  using RequestListener = std::function<void(const engine::SocialEvent& event)>;
  using ProfileCallback = std::function<void(const Value& profile)>;
  // The failure's record: {isError, errorMessage} and the answer's text under response.
  using FailureCallback = std::function<void(const Value& failure)>;
  // (false, list) or (true, the answer's text).
  using FriendsCallback = std::function<void(bool isError, const Value& result)>;
  // Once per dialog: its event and the ids of that dialog.
  using InviteCallback = std::function<void(const engine::SocialEvent& event, const Value& ids)>;
  using ShareCallback = std::function<void(bool isError)>;
  // true granted, false declined, nothing when the network never said.
  using PermissionCallback = std::function<void(std::optional<bool> granted)>;
  // (isError, the decoded answer when there is one).
  using StoryCallback = std::function<void(bool isError, const Value& answer)>;
  // The dictionary text of a key.
  using Words = std::function<std::string(const std::string& key)>;

  // config: facebook.<parseServer> {id, namespace}; everything must outlive the client.
  FBManager(engine::SocialNetwork& network, engine::Loop& loop, const Value& config, Log& log, Words words = {});
  ~FBManager();
  FBManager(const FBManager&) = delete;
  FBManager& operator=(const FBManager&) = delete;

  // Asks for "public_profile" and "user_friends" and the extras; false without a listener.
  bool login(LoginListener listener, const std::vector<std::string>& extraPermissions = {});
  // Also forgets the friend lists, which belonged to the account that leaves.
  void logout(LogoutListener listener = {});
  // A graph request; logs in first when not connected (a failed log-in answers an
  // event without response). False when there is no path or no listener.
  bool request(const std::string& path, RequestListener listener, const Value& params = Value::object(),
               const std::string& method = "GET");
  // The profile "me"; a failure goes to onFailure (logged only without one).
  void getProfile(ProfileCallback callback, FailureCallback onFailure = {});
  // Each list is asked once (following its pages) and kept for the run.
  void getPlayingFriends(FriendsCallback callback);
  void getInvitableFriends(FriendsCallback callback);
  // App-request dialogs to the ids, at most 50 a dialog, the last batch first.
  // texts {title, message} are text keys. No ids: (empty event, []) on the next turn.
  bool inviteFriends(const Value& ids, const Value& texts, InviteCallback callback);
  void askNewPermissions(const std::vector<std::string>& permissions, LoginListener listener);
  // Reads "me/permissions"; a permission never asked is asked once a run.
  void checkPermissions(const std::vector<std::string>& permissions, PermissionCallback callback);
  // Posts "me/<namespace>:<action>" with the object when publishing is granted, else
  // shares object.url through the feed dialog.
  void customStory(const std::string& action, const Value& object, StoryCallback callback = {});
  // The feed dialog; a success is an answer with "post_id". Not connected: false, and
  // the callback hears of the failure on the next turn.
  bool share(const Value& params, ShareCallback callback);

  // Reads "me/invitable_friends" straight from the network (no log-in first, nothing
  // kept); false without a listener.
  bool requestInvitableFriends(RequestListener listener);
  // The app-request dialog to pick friends from, with the message "Invite Friends";
  // its result reaches the listener with the oldest queued id list. False without one.
  bool showInviteFriendsDialog(InviteCallback listener);
  // Reads the invitable friends into invitableFriends().
  bool requestFriends();
  // The query of a "fbconnect://" address as a map; empty for any other address.
  static std::map<std::string, std::string> parseParams(const std::string& address);
  // Reads "me/permissions", then posts the built-in action "me/games.celebrate" with
  // the story page `value` as its victory; both answers are only logged. False without a value.
  bool customShare(const std::string& value);

  Status status() const { return status_; }
  // The access token of the last log-in; empty before one.
  const std::string& getToken() const { return token_; }
  const std::optional<Value>& playingFriends() const { return playing_.list; }
  const std::optional<Value>& invitableFriends() const { return invitable_.list; }
  // The id lists of the app-request dialogs still open, oldest first.
  const std::deque<Value>& inviteLists() const { return inviteLists_; }
  const std::map<std::string, bool>& permissions() const { return permissions_; }

  // The app id of config facebook.<parseServer>.id.
  std::string appId() const;
  // Where the local backend serves the social network's graph API: config
  // facebook.graphUrl, else beside the backend ("<origin>/graph/").
  static std::string graphUrl(const Value& config);
  // A friend record of the graph in the shape the screens read; nothing for a record without id.
  static std::optional<Value> socialFriend(const Value& record);

 private:
  struct Pending {
    RequestListener listener;
    engine::TimerId timeout = 0;
  };
  struct FriendList {
    std::optional<Value> list;
    std::vector<FriendsCallback> waiting;
  };

  void onEvent(const engine::SocialEvent& event);
  void send(const std::string& path, RequestListener listener, const Value& params, const std::string& method);
  void answer(engine::SocialCallId id, const engine::SocialEvent& event);
  void onDialog(const engine::SocialEvent& event);
  void getFriends(FriendList& target, const std::string& path, const Value& params, FriendsCallback callback);
  void readPages(const std::string& path, Value params, Value collected,
                 std::function<void(bool ok, const Value& list, const std::string& text)> done);
  const Value& settings() const;
  void later(std::function<void()> fn);

  engine::SocialNetwork& network_;
  engine::Loop& loop_;
  const Value& config_;
  Log& log_;
  Words words_;
  Status status_ = Status::DISCONNECTED;
  std::string token_;
  std::deque<LoginListener> logins_;
  LogoutListener logoutListener_;
  std::map<engine::SocialCallId, Pending> requests_;
  std::map<engine::SocialCallId, Value> inviteDialogs_;  // dialog -> its ids
  std::set<engine::SocialCallId> pickerDialogs_;         // showInviteFriendsDialog's
  std::deque<Value> inviteLists_;
  InviteCallback showInviteFriendsListener_;
  std::map<engine::SocialCallId, ShareCallback> shares_;
  std::map<std::string, bool> permissions_;
  bool permissionsAsked_ = false;
  FriendList playing_;
  FriendList invitable_;
  int session_ = 0;  // counts log-outs, so a late list is not kept for the next account
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
