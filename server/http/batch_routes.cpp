#include "http/client_envelope.hpp"
#include "http/request_parser.hpp"
#include "http/routes.hpp"

namespace backend {
namespace {

// As many as a hosted Parse server takes in one batch.
constexpr size_t kMaxBatchRequests = 50;

Value errorRecord(const ApiError& error) { return Value{{"code", error.code}, {"error", error.message}}; }

// One sub-request as if it came alone, with the keys and the session of the batch.
Result<HttpRequest> subRequest(const Call& call, const Value& entry) {
  const ApiError malformed{ParseCode::INVALID_JSON, "each batch request needs a method, a path and an object body"};
  if (!entry.is_object() || !entry.value("method", Value()).is_string() || !entry.value("path", Value()).is_string())
    return malformed;
  const Value body = entry.value("body", Value::object());
  if (!body.is_object()) return malformed;
  const std::string& mount = call.services.settings.mountPath;
  std::string target = entry["path"].get<std::string>();
  // The SDK names the mount path; other clients may not.
  if (target.rfind(mount + "/", 0) == 0) target.erase(0, mount.size());
  if (target.empty() || target[0] != '/') return malformed;
  HttpRequest request = call.http;
  request.method = entry["method"].get<std::string>();
  request.params.clear();
  request.body.clear();
  const size_t query = target.find('?');
  if (query != std::string::npos) request.params = parseQueryText(std::string_view(target).substr(query + 1));
  const auto path = decodePath(std::string_view(target).substr(0, query));
  if (!path) return malformed;
  if (*path == "/batch" || path->rfind("/batch/", 0) == 0)
    return ApiError{ParseCode::INVALID_JSON, "a batch cannot hold another batch"};
  request.path = mount + *path;
  if (request.method == "GET" || request.method == "DELETE")
    addBodyParams(body, request.params);
  else
    request.body = dumpValue(body);
  return request;
}

// Each sub-request passes the same checks as alone and is answered in order; one that fails
// leaves the others as they went.
HttpReply runBatch(const Router& router, Call& call) {
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  const Value requests = body.value().value("requests", Value());
  if (!requests.is_array()) return errorReply({ParseCode::INVALID_JSON, "requests must be a list"});
  if (requests.size() > kMaxBatchRequests)
    return errorReply(
        {ParseCode::INVALID_JSON, "a batch holds at most " + std::to_string(kMaxBatchRequests) + " requests"});
  Value answers = Value::array();
  for (const Value& entry : requests) {
    auto request = subRequest(call, entry);
    if (!request) {
      answers.push_back(Value{{"error", errorRecord(request.error())}});
      continue;
    }
    HttpReply reply = router.dispatch(request.value(), call.services);
    Value answer = reply.text ? parseClientJson(*reply.text) : std::move(reply.body);
    const bool ok = reply.status >= 200 && reply.status < 300;
    answers.push_back(Value{{ok ? "success" : "error", std::move(answer)}});
  }
  return jsonReply(std::move(answers));
}

HttpReply config(Call& call) { return jsonReply(Value{{"params", call.services.settings.config}}); }

}  // namespace

void addBatchRoutes(Router& router) {
  // The router outlives its routes.
  router.add("POST", "/batch", [&router](Call& call) { return runBatch(router, call); });
  router.add("GET", "/config", config);
}

}  // namespace backend
