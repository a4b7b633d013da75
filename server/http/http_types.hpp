#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/api_error.hpp"
#include "util/value.hpp"

namespace backend {

// The parts of an HTTP request the handlers use; independent of the HTTP library.
struct HttpRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;
  std::string body;
  std::optional<std::string> appId;
  std::optional<std::string> restKey;
  std::optional<std::string> javascriptKey;
  std::optional<std::string> sessionToken;
  std::string remoteAddress;  // the peer's IP address, for limits per client
  // Set once the client's connection is reset: work for it may be skipped.
  std::shared_ptr<const std::atomic<bool>> clientGone;
};

struct HttpReply {
  int status = 200;
  Value body = Value::object();
  // When set, the body as JSON text already, sent as it is in place of `body`.
  std::optional<std::string> text;
  std::vector<std::pair<std::string, std::string>> headers;
};

inline HttpReply jsonReply(Value body, int status = 200) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

inline HttpReply errorReply(const ApiError& error) {
  return jsonReply(Value{{"code", error.code}, {"error", error.message}}, httpStatusFor(error.code));
}

}  // namespace backend
