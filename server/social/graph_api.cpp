/*
 * Routes calls of a social graph API to the graph behind it and shapes the answers. Logging in and
 * fetching pictures come first, since they need no valid token beforehand; the routes after them
 * run only once the token has been resolved to its holder. Lists go through one paging step, which
 * also fills in picture addresses. Errors share one shape, and a call that fits no route ends in a
 * 404.
 */
#include "social/graph_api.hpp"

#include <algorithm>
#include <sstream>

#include "social/friend_picture.hpp"

namespace backend::social {

namespace {

GraphReply failure(const GraphError& error) { return {error.status, error.body()}; }

// A parameter from the body or the query, as text.
std::string param(const GraphCall& call, const std::string& name) {
  // The body wins over the query; a null in the body counts as absent and falls through to the
  // query.
  if (call.body.contains(name)) {
    const Value& v = call.body[name];
    if (v.is_string()) return v.get<std::string>();
    // A list is joined so that splitList can take it apart again: ["7","9"] becomes "7,9". Items
    // that are not strings are left out.
    if (v.is_array()) {
      std::string joined;
      for (const Value& item : v) {
        if (!item.is_string()) continue;
        if (!joined.empty()) joined += ",";
        joined += item.get<std::string>();
      }
      return joined;
    }
    // Other values become their JSON text, so the number 25 reads as "25" and can go through
    // number().
    if (!v.is_null()) return v.dump();
  }
  const auto it = call.params.find(name);
  return it == call.params.end() ? std::string() : it->second;
}

// Empty items are dropped, so "a,,b," gives "a" and "b", and an empty text gives an empty list.
// Spaces are kept.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

Value grantAnswer(const Grant& grant) {
  return {{"access_token", grant.accessToken},
          {"token_type", "bearer"},
          {"expires_in", grant.expiresIn},
          {"expiration", grant.expiresAt},
          {"user_id", grant.userId}};
}

// The whole text must be a number of zero or more. "12x" fails because only 2 of its 3 characters
// are used; "-3" is negative; empty or overflowing text makes std::stol throw. Each gives the
// fallback.
long number(const std::string& text, long fallback) {
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    return used == text.size() && value >= 0 ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

const GraphError kBadToken{401, 190, "Invalid OAuth access token."};

}  // namespace

GraphReply GraphApi::logIn(const GraphCall& call) const {
  const std::vector<std::string> scope = splitList(param(call, "scope"));
  std::optional<Grant> grant;
  // A token without a username in the body asks to extend an existing grant. A username in the
  // body makes it a password login, even when a token is sent along.
  if (const std::string current = param(call, "access_token"); !current.empty() && !call.body.contains("username")) {
    grant = graph_.extend(current, scope);
    if (!grant) return failure(kBadToken);
  } else {
    grant = graph_.logIn(param(call, "username"), param(call, "password"), param(call, "client_id"), scope);
    if (!grant) return failure({400, 1, "Wrong name or password."});
  }
  return {200, grantAnswer(*grant)};
}

// Friends' records point at the stand-in's own pictures.
Value withPictures(const GraphCall& call, Value records) {
  for (Value& record : records) {
    // Paging also handles lists such as posts and app requests; records without a picture pass
    // through as they are.
    if (!record.is_object() || !record.contains("picture") || !record["id"].is_string()) continue;
    record["picture"]["data"]["url"] = call.origin + GraphApi::kRoot + record["id"].get<std::string>() + "/picture";
  }
  return records;
}

GraphReply GraphApi::picture(const std::string& id) const {
  // Checked first because friendPicture draws something for any text, known person or not.
  if (!graph_.knows(id)) return failure({404, 803, "(#803) Unknown person: " + id});
  GraphReply reply;
  reply.raw = friendPicture(id);
  reply.contentType = "image/svg+xml";
  return reply;
}

// Cursors are plain positions in the list. With 60 records, limit=25 and after=25, the page holds
// positions 25 to 49 and its next address says after=50; from there the page ends at 60 and has no
// next. A list that changes between calls shifts the pages.
GraphReply GraphApi::page(const GraphCall& call, const Value& all) const {
  const long size = static_cast<long>(all.size());
  // An unreadable limit falls back to the page size, 0 is raised to 1 and 500 is cut to 100. The
  // lower bound makes the next address move forward.
  const long limit = std::clamp(number(param(call, "limit"), kPageSize), 1L, 100L);
  // A position past the end is pulled back to the size, which gives an empty page instead of
  // reading outside the list.
  const long from = std::min(number(param(call, "after"), 0), size);
  const long to = std::min(from + limit, size);
  Value data = Value::array();
  for (long i = from; i < to; ++i) data.push_back(all[static_cast<std::size_t>(i)]);
  data = withPictures(call, std::move(data));
  Value paging = {{"cursors", {{"before", std::to_string(from)}, {"after", std::to_string(to)}}}};
  // The address of the next page carries no token: the caller sends its own.
  if (to < size)
    paging["next"] =
        call.origin + kRoot + call.path + "?limit=" + std::to_string(limit) + "&after=" + std::to_string(to);
  return {200, {{"data", std::move(data)}, {"paging", std::move(paging)}}};
}

GraphReply GraphApi::handle(const GraphCall& call) const {
  if (call.path == "oauth/access_token" && call.method == "POST") return logIn(call);
  // Pictures are public, as the addresses in friends' records are followed without a token.
  if (constexpr std::string_view kPicture = "/picture";
      call.method == "GET" && call.path.size() > kPicture.size() && call.path.ends_with(kPicture)) {
    // "12/picture" gives the id "12". If a slash remains in the id, the call goes on to the routes
    // that need a token.
    const std::string id = call.path.substr(0, call.path.size() - kPicture.size());
    if (id.find('/') == std::string::npos) return picture(id);
  }
  // The token that came with the call takes precedence; the parameter is used only when there is
  // none.
  const std::string token = call.accessToken.value_or(param(call, "access_token"));
  const auto me = graph_.holder(token);
  if (!me) return failure(kBadToken);
  // Placed after the token check, so revoking an unknown token gives the 401 above, not success.
  if (call.path == "oauth/access_token" && call.method == "DELETE") {
    graph_.revoke(token);
    return {200, {{"success", true}}};
  }
  const bool get = call.method == "GET", post = call.method == "POST";
  if (get && call.path == "me") return {200, graph_.profile(*me)};
  if (get && (call.path == "me/friends" || call.path == "me/taggable_friends"))
    return page(call, graph_.friends(*me, true));
  // The flag is the sole difference from the two friend lists above, which pass true.
  if (get && call.path == "me/invitable_friends") return page(call, graph_.friends(*me, false));
  if (get && call.path == "me/permissions") return {200, {{"data", graph_.permissions(*me)}}};
  if (get && call.path == "me/apprequests") return page(call, graph_.appRequestsTo(*me));
  if (get && call.path == "me/feed") return page(call, graph_.posts(*me));
  if (post && call.path == "me/apprequests") {
    Value answer;
    Value fields = {{"message", param(call, "message")}, {"data", param(call, "data")}};
    // A returned error is the refusal; otherwise the reply is what the call left in answer.
    if (auto refused = graph_.sendAppRequests(*me, splitList(param(call, "to")), fields, answer))
      return failure(*refused);
    return {200, answer};
  }
  if (post && call.path == "me/feed") return {200, graph_.post(*me, "feed", call.body)};
  if (post && call.path == "me/staging_resources") {
    if (call.rawBody.empty()) return failure({400, 100, "(#100) no picture was sent"});
    // Only the size and type of the upload are passed on, not its bytes.
    return {200, graph_.stage(*me, call.rawBody.size(), call.contentType)};
  }
  if (get && call.path == "me/staging_resources") return page(call, graph_.staged(*me));
  // Matches a single segment with a colon after "me/": "me/game:play" is posted as "game:play",
  // while "me/game:play/x" falls to the 404. The search for a slash starts at 3 to skip the one in
  // "me/".
  if (post && call.path.rfind("me/", 0) == 0 && call.path.find(':') != std::string::npos &&
      call.path.find('/', 3) == std::string::npos) {
    if (!graph_.granted(*me, "publish_actions"))
      return failure({403, 200, "(#200) Requires extended permission: publish_actions"});
    return {200, graph_.post(*me, call.path.substr(3), call.body)};
  }
  // A known path with an unsupported method ends here too, such as DELETE on "me".
  return failure({404, 803, "(#803) Unknown path components: /" + call.path});
}

}  // namespace backend::social
