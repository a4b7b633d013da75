/*
 * Answers HTTP requests from a table of routes instead of a network and logs every request made. A
 * request's handler runs at once, but its callback waits in pending_ until the loop delivers the
 * answer. Taking the entry out of pending_ is what cancels a request, so delivery and time-out
 * both look it up first.
 */
#include "engine/testing/fake_http.hpp"

#include "engine/io/files.hpp"

namespace engine::testing {

void FakeHttp::route(const std::string& method, const std::string& url, Handler handler) {
  routes_.push_back({method, url, std::move(handler)});
}

void FakeHttp::respond(const std::string& method, const std::string& url, int status, std::string body) {
  route(method, url, [status, body = std::move(body)](const HttpRequest&) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
  });
}

void FakeHttp::hang(const std::string& method, const std::string& url) {
  // The handler is empty, so request must test the hang flag before calling it.
  routes_.push_back({method, url, nullptr, true});
}

const FakeHttp::Route* FakeHttp::find(const HttpRequest& request) const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (it->method != request.method) continue;
    const std::string& url = it->url;
    const bool prefix = !url.empty() && url.back() == '*';
    if (prefix ? request.url.rfind(url.substr(0, url.size() - 1), 0) == 0 : request.url == url) return &*it;
  }
  return nullptr;
}

RequestId FakeHttp::request(HttpRequest request, std::function<void(const HttpResponse&)> onDone) {
  const RequestId id = ++last_;
  // Logged before routing, so requests without a route are recorded too.
  requests_.push_back(request);
  const Route* route = find(request);
  if (route && route->hang) {
    // No answer ever comes; the request's own time-out still fires like a real one.
    pending_.emplace(id, std::move(onDone));
    if (request.timeoutMs > 0) {
      loop_.performWithDelay(request.timeoutMs, [this, id] {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // Moved out and erased before the call, so a callback that sends or cancels requests does
        // not meet its own entry.
        auto done = std::move(it->second);
        pending_.erase(it);
        HttpResponse timedOut;
        timedOut.isError = true;
        timedOut.errorMessage = "timed out";
        done(timedOut);
      });
    }
    return id;
  }
  HttpResponse response;
  if (route) {
    response = route->handler(request);
  } else {
    response.isError = true;
    response.errorMessage = "no route for " + request.method + " " + request.url;
  }
  // Like the real client: only a 2xx answer becomes the file (a handler that
  // sets no status counts as one).
  const bool success = response.status == 0 || (response.status >= 200 && response.status < 300);
  // A refused download keeps its status but yields neither body nor file.
  if (!response.isError && request.downloadTo && !success) response.body.clear();
  if (!response.isError && request.downloadTo && success) {
    if (writeFileAtomic(*request.downloadTo, response.body)) {
      response.file = request.downloadTo;
    } else {
      response.isError = true;
      response.errorMessage = "cannot write " + request.downloadTo->string();
    }
    response.body.clear();
  }
  // The handler and any file write are already done here; cancelling from now on only withholds
  // the callback.
  pending_.emplace(id, std::move(onDone));
  loop_.post([this, id, response] {
    auto it = pending_.find(id);
    if (it == pending_.end() || !it->second) return;
    auto done = std::move(it->second);
    pending_.erase(it);
    done(response);
  });
  return id;
}

// True only while the request is still waiting, hanging ones included.
bool FakeHttp::cancel(RequestId id) { return pending_.erase(id) > 0; }

}  // namespace engine::testing
