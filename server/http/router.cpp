/*
 * Finds the handler for a request and runs it. dispatch() first refuses paths outside the mount
 * path, answers the health check and checks the keys; then it compares the path, cut into
 * segments, with the routes in the order add() stored them. The first route whose segments and
 * method both match gets a Call with the captured parameters. Handlers can read the JSON body and
 * the query parameters through that Call.
 */
#include "http/router.hpp"

#include <cstdio>

#include "util/random_ids.hpp"

namespace backend {
namespace {

// Empty segments are dropped, so "/classes//A/" and "/classes/A" both give [classes, A]; this also
// lets dispatch() read the first character of a route segment without a length check.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// The application id, then the REST key or, when one is configured, the JavaScript key.
bool keysAccepted(const HttpRequest& request, const Settings& settings) {
  if (!request.appId || !secretsEqual(*request.appId, settings.appId)) return false;
  if (request.restKey && secretsEqual(*request.restKey, settings.restKey)) return true;
  // An empty javascriptKey setting turns this key off, so an empty header cannot match it.
  return !settings.javascriptKey.empty() && request.javascriptKey &&
         secretsEqual(*request.javascriptKey, settings.javascriptKey);
}

}  // namespace

Result<Value> Call::jsonObjectBody() const {
  if (http.body.empty()) return Value::object();
  Value body = parseClientJson(http.body);
  if (body.is_discarded()) return ApiError{ParseCode::INVALID_JSON, "invalid JSON"};
  if (!body.is_object()) return ApiError{ParseCode::INCORRECT_TYPE, "the body must be a JSON object"};
  return body;
}

std::optional<std::string> Call::param(const std::string& name) const {
  const auto it = http.params.find(name);
  if (it == http.params.end()) return std::nullopt;
  return it->second;
}

void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back(Route{method, splitPath(pattern), std::move(handler)});
}

HttpReply Router::dispatch(const HttpRequest& request, Services& services) const {
  const std::string& mount = services.settings.mountPath;
  // The slash is part of the test so that, with the mount path "/api", "/api2" is not taken as
  // below it.
  const bool underMount = request.path == mount || request.path.rfind(mount + "/", 0) == 0;
  if (!underMount) return errorReply(ApiError{ParseCode::OBJECT_NOT_FOUND, "unknown route"});
  // Answered without keys, as Parse servers do, so that a launcher can tell that this
  // server listens (and not some other program on the port).
  if (request.method == "GET" && request.path == mount + "/health")
    return jsonReply(Value{{"status", "ok"}, {"server", "vantrel-server"}});
  if (!keysAccepted(request, services.settings)) return jsonReply(Value{{"error", "unauthorized"}}, 401);

  const auto segments = splitPath(request.path.substr(mount.size()));
  bool pathKnown = false;
  for (const Route& route : routes_) {
    if (route.segments.size() != segments.size()) continue;
    std::vector<std::string> params;
    bool matches = true;
    for (size_t i = 0; i < segments.size() && matches; ++i) {
      if (route.segments[i][0] == ':')
        params.push_back(segments[i]);
      else
        matches = route.segments[i] == segments[i];
    }
    if (!matches) continue;
    // The search goes on after a wrong method, since a later route may have the same path; if none
    // fits, this flag turns the answer from unknown route to method not allowed.
    pathKnown = true;
    if (route.method != request.method) continue;
    Call call{request, std::move(params), services};
    try {
      return route.handler(call);
    } catch (const std::exception& e) {
      // Storage failures end here; the transaction has rolled back on the way out.
      std::fprintf(stderr, "vantrel-server: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                   e.what());
      return errorReply(ApiError{ParseCode::INTERNAL_SERVER_ERROR, "internal server error"});
    }
  }
  if (pathKnown) return errorReply(ApiError{ParseCode::OPERATION_FORBIDDEN, "method not allowed on this route"});
  return errorReply(ApiError{ParseCode::OBJECT_NOT_FOUND, "unknown route"});
}

}  // namespace backend
