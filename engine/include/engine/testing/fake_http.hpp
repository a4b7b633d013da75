#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/http.hpp"

namespace engine::testing {

// An Http for tests: answers from routes keyed by method and address, records
// every request, and answers on a later loop turn like the real one.
class FakeHttp : public Http {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit FakeHttp(Loop& loop) : loop_(loop) {}

  // url: exact address, or a prefix ending in '*'. Later routes win.
  void route(const std::string& method, const std::string& url, Handler handler);
  // Shorthand: a fixed status and body.
  void respond(const std::string& method, const std::string& url, int status, std::string body);
  // Requests of this address get no answer; only their time-out (timeoutMs) ends them.
  void hang(const std::string& method, const std::string& url);
  // Answers for requests matching no route: a transport error.

  RequestId request(HttpRequest request, std::function<void(const HttpResponse&)> onDone) override;
  bool cancel(RequestId id) override;

  const std::vector<HttpRequest>& requests() const { return requests_; }
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Route {
    std::string method;
    std::string url;
    Handler handler;
    bool hang = false;
  };
  const Route* find(const HttpRequest& request) const;

  Loop& loop_;
  std::vector<Route> routes_;
  std::vector<HttpRequest> requests_;
  std::map<RequestId, std::function<void(const HttpResponse&)>> pending_;
  RequestId last_ = 0;
};

}  // namespace engine::testing
