/*
 * Maps request names to functions that make the matching Parse call. A row takes the context, the
 * payload and a callback, and hands the callback on to the REST client, which answers it. The
 * makers cloud, queryClass and readObject produce the rows that differ only in a function or class
 * name; the others are written out where the payload or user needs its own handling.
 */
#include "online/request_table.hpp"

#include "core/log.hpp"

namespace vantrel {

namespace {

using Callback = ParseRestClient::Callback;

// A missing or non-text member gives "", which getObject and getUser then answer with code 104
// instead of sending.
std::string textField(const Value& record, const char* key) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : "";
}

// The row keeps the pointer, not a copy of the text, so the name must live as long as the table,
// as the literals in buildTable do.
RequestRow cloud(const char* functionName) {
  return [functionName](const RequestContext& c, const Value& payload, Callback done) {
    // Copied because runParseFunction writes into its params, while the payload is const.
    Value params = payload;
    runParseFunction(c.rest, c.config, functionName, params, std::move(done));
  };
}

// Here the payload is itself the query record, such as {where, limit}.
RequestRow queryClass(const char* className) {
  return [className](const RequestContext& c, const Value& payload, Callback done) {
    c.rest.queryClass(className, payload, std::move(done));
  };
}

// Payload {objectId, query}: which object to read and how.
RequestRow readObject(const char* className) {
  return [className](const RequestContext& c, const Value& payload, Callback done) {
    c.rest.getObject(className, textField(payload, "objectId"), field(payload, "query"), std::move(done));
  };
}

void queryUsers(const RequestContext& c, const Value& payload, Callback done) {
  c.rest.queryUsers(payload, std::move(done));
}

void logIn(const RequestContext& c, const Value& payload, Callback done) { c.rest.logIn(payload, std::move(done)); }

// Always the signed-in user, whatever the payload says.
void updateSelf(const RequestContext& c, const Value& payload, Callback done) {
  // With nobody signed in the id is empty, and updateUser fails with code 104 without sending.
  c.rest.updateUser(c.userId.value_or(""), payload, std::move(done));
}

std::map<std::string, RequestRow> buildTable() {
  std::map<std::string, RequestRow> t;
  t["account/create"] = [](const RequestContext& c, const Value& payload, Callback done) {
    c.rest.signUp(payload, std::move(done));
  };
  t["connect"] = logIn;
  t["forget_password"] = [](const RequestContext& c, const Value& payload, Callback done) {
    // The payload is the bare address text, not a record; any other type is sent as an empty
    // address.
    c.rest.requestPasswordReset(payload.is_string() ? payload.get<std::string>() : "", std::move(done));
  };
  // Shares its row with connect: logIn picks the route by whether the payload holds authData.
  t["facebook_connect"] = logIn;
  t["playlists"] = queryClass("Playlist");
  t["facebook_link"] = updateSelf;
  t["user/update"] = [](const RequestContext& c, const Value& payload, Callback done) {
    c.log.write("PARSE", "Update " + c.userId.value_or(""));
    updateSelf(c, payload, std::move(done));
  };
  t["user/search"] = queryUsers;
  t["friends/add"] = [](const RequestContext& c, const Value& payload, Callback done) {
    c.rest.createObject("UserFriend", payload, std::move(done));
  };
  t["friends/get"] = queryClass("UserFriend");
  t["game/create"] = [](const RequestContext& c, const Value&, Callback done) {
    Value params = Value::object();  // the payload is not sent
    runParseFunction(c.rest, c.config, "joinAnonymousMatch", params, std::move(done));
  };
  t["game/createFriendGame"] = cloud("createFriendMatch");
  t["player/state"] = cloud("me");
  t["round/choose"] = cloud("choosePlaylist");
  t["round/finish"] = cloud("endRound");
  t["leaderboard"] = cloud("leaderboard");
  // Reads the Round object named in the payload and changes nothing on the server, whatever the
  // request name suggests.
  t["round/update"] = readObject("Round");
  t["game/forfait"] = cloud("cancelMatch");
  t["manageGifts"] = cloud("manageGifts");
  t["userStats"] = queryClass("UserStat");
  t["checkLives"] = queryClass("Gift");
  // Rows no screen sends today.
  t["user/data"] = [](const RequestContext& c, const Value& payload, Callback done) {
    c.rest.getUser(textField(payload, "objectId"), field(payload, "query"), std::move(done));
  };
  t["games/list"] = queryClass("Match");
  // This row and countUsers run the same user query as user/search; only the payload tells them
  // apart.
  t["getMyRank"] = queryUsers;
  t["countUsers"] = queryUsers;
  t["game/update"] = readObject("Match");
  t["sendLive"] = cloud("sendGifts");
  return t;
}

}  // namespace

const std::map<std::string, RequestRow>& requestTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // between calls.
  static const std::map<std::string, RequestRow> table = buildTable();
  return table;
}

void runParseFunction(ParseRestClient& rest, const Value& config, const std::string& functionName, Value& params,
                      ParseRestClient::Callback listener) {
  // Changes the caller's params: anything but an object is replaced by {}, then serverVersion is
  // set over any value already there. With no version in config, {"a": 1} goes out as {"a": 1,
  // "serverVersion": 1}.
  if (!params.is_object()) params = Value::object();
  const Value& version = field(config, "serverVersion");
  params["serverVersion"] = version.is_null() ? Value(1) : version;
  rest.runFunction(functionName, params, std::move(listener));
}

}  // namespace vantrel
