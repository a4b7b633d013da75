#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/http.hpp"

namespace engine {

// Http over libcurl's multi interface, on the loop's thread: a frame listener
// moves every transfer a step without blocking, and answers are handed out
// from there. Time-outs run on the loop's clock. Only http and https are
// spoken, also across redirects. Destroy it before its loop.
class CurlHttp final : public Http {
 public:
  explicit CurlHttp(Loop& loop);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  RequestId request(HttpRequest request, std::function<void(const HttpResponse&)> onDone) override;
  bool cancel(RequestId id) override;

  // Waits at most maxMs for socket activity of running transfers (returns at
  // once when none runs). For loops that would otherwise spin, such as tests.
  void waitForActivity(int maxMs);
  std::size_t pending() const { return transfers_.size(); }

  struct Transfer;  // one request in flight (curl's callbacks reach it)

 private:
  void step();
  void finish(Transfer& transfer, HttpResponse response);
  void deliver(RequestId id);
  void timeOut(RequestId id);
  void release(Transfer& transfer);

  Loop& loop_;
  void* multi_ = nullptr;  // CURLM*
  ListenerId frameListener_ = 0;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  RequestId last_ = 0;
};

}  // namespace engine
