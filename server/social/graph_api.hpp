#pragma once

#include <map>
#include <optional>
#include <string>

#include "social/social_graph.hpp"
#include "util/value.hpp"

namespace backend::social {

// One call of the graph API, apart from the HTTP library.
struct GraphCall {
  std::string method;
  std::string path;                           // below the API's root, such as "me/friends"
  std::map<std::string, std::string> params;  // the query's
  Value body = Value::object();               // a JSON body's members
  std::string rawBody;                        // the body as it came (an uploaded picture)
  std::string contentType;
  std::optional<std::string> accessToken;  // "Authorization: Bearer ..." or the access_token parameter
  std::string origin;                      // "http://host:port", for the paging addresses
};

struct GraphReply {
  int status = 200;
  Value body;
  // A picture: these bytes of this type instead of the JSON body.
  std::optional<std::string> raw = std::nullopt;
  std::string contentType = {};
};

// The stand-in's graph API, below "/graph/":
//   POST   oauth/access_token  {username, password, client_id, scope} or {access_token, scope}:
//                              {access_token, token_type, expires_in, expiration, user_id}
//   DELETE oauth/access_token  ends the token (log-out)
//   GET    me                  {id, name, first_name}
//   GET    me/friends, me/invitable_friends, me/taggable_friends
//                              {data, paging {cursors {before, after}, next}}; `limit` (25) and `after`
//   GET    me/permissions      {data [{permission, status}]}
//   POST   me/apprequests      {to (ids joined with ","), message, data}: {request, to}
//   GET    me/apprequests, me/feed
//   POST   me/feed             {link, ...}: {id}
//   POST   me/<namespace>:<action>  an open-graph story; needs "publish_actions": {id}
//   POST   me/staging_resources  a picture for a story, the body itself: {uri}
//   GET    me/staging_resources  {data [{id, uri, bytes, type}]}
//   GET    <id>/picture        the person's picture (SVG), for friends' records' picture addresses
// Every call but the log-in and the pictures needs a token that holds.
class GraphApi {
 public:
  static constexpr const char* kRoot = "/graph/";
  static constexpr int kPageSize = 25;

  explicit GraphApi(SocialGraph& graph) : graph_(graph) {}
  GraphReply handle(const GraphCall& call) const;

 private:
  GraphReply logIn(const GraphCall& call) const;
  GraphReply page(const GraphCall& call, const Value& all) const;
  GraphReply picture(const std::string& id) const;

  SocialGraph& graph_;
};

}  // namespace backend::social
