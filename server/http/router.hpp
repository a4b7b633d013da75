#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/http_types.hpp"
#include "services.hpp"

namespace backend {

// One request as a handler sees it.
struct Call {
  const HttpRequest& http;
  std::vector<std::string> pathParams;  // the ":name" segments of the route, in order
  Services& services;

  // The body as a JSON object ({} when empty); 107 when it is not JSON, 111 when not an object.
  Result<Value> jsonObjectBody() const;
  std::optional<std::string> param(const std::string& name) const;
};

using Handler = std::function<HttpReply(Call&)>;

// Routes below the mount path; checks the application keys before anything else.
class Router {
 public:
  // `pattern` is a path below the mount path with ":name" segments, e.g. "/classes/:class/:id".
  void add(const std::string& method, const std::string& pattern, Handler handler);
  HttpReply dispatch(const HttpRequest& request, Services& services) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace backend
