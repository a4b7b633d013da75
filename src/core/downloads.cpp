/*
 * Fetches files over HTTP and reports each outcome through one callback. loadFile() answers from a
 * file already present or hands over to downloadFile(), which starts a watchdog timer and a
 * request sharing one Download record. The response moves the finished part file into place, and
 * afterEnd() then confirms it before success is reported. Once a record exists, its outcomes pass
 * through finish(), which lets only the first one through.
 */
#include "core/downloads.hpp"

#include <filesystem>
#include <memory>

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "engine/core/loop.hpp"
#include "engine/io/http.hpp"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

constexpr double kCheckDelayMs = 10;

Value networkError() { return {{"code", -4}}; }

}  // namespace

// The state of one running download. Downloads keeps no list of these: the timer and request
// callbacks hold the shared pointers that keep a record alive.
struct Downloads::Download {
  explicit Download(engine::Loop& loopIn) : loop(loopIn) {}

  engine::Loop& loop;
  std::string name;
  engine::Folder folder;
  DownloadCallback callback;
  fs::path partPath;
  engine::Http* http = nullptr;
  engine::RequestId request = 0;
  engine::TimerId watchdog = 0;
  double deadline = 0;
  bool done = false;  // the single callback has been decided

  void removePart() const {
    std::error_code ec;
    // The error code form does not throw, and a part file that was never written or already
    // renamed is simply not there to remove.
    if (!partPath.empty()) fs::remove(partPath, ec);
  }

  void finish(DownloadResult result) {
    if (done) return;
    // Set before the callback runs, so nothing the callback triggers can deliver a second result.
    // The part file is also gone by then, which leaves a callback free to start the download
    // again.
    done = true;
    loop.cancel(watchdog);
    if (!result.ok) removePart();
    callback(result);
  }

  void fail(Value reason) {
    DownloadResult r;
    r.name = name;
    r.folder = folder;
    r.reason = std::move(reason);
    finish(std::move(r));
  }

  void succeed() {
    DownloadResult r;
    r.ok = true;
    r.name = name;
    r.folder = folder;
    finish(std::move(r));
  }
};

// Later turn, never inside the caller.
void Downloads::failLater(const std::string& name, engine::Folder folder, Value reason, DownloadCallback callback) {
  loop_.post([name, folder, reason = std::move(reason), callback = std::move(callback)] {
    DownloadResult r;
    r.name = name;
    r.folder = folder;
    r.reason = reason;
    callback(r);
  });
}

void Downloads::afterEnd(const std::shared_ptr<Download>& d) {
  const Value& config = config_;
  // The part file has already been renamed here, so this looks for the file under its final name.
  if (!fileExists(files_, config_, d->name, d->folder)) {
    log_.write("NETWORK", "Corrupted file", 2);
    d->fail(networkError());
    return;
  }
  const Value& lag = field(field(config, "serverAPI"), "fakeLag");
  if (truthy(field(config, "debug")) && truthy(lag)) {
    // A lag that is truthy but not a number still takes the delayed path, with a delay of 0.
    const double lagMs = lag.is_number() ? lag.get<double>() : 0;
    loop_.performWithDelay(lagMs, [this, d] {
      if (truthy(field(field(config_, "tests"), "testServerFails"))) {
        // A test failure must not leave a file that would pass for cached.
        if (auto path = files_.pathFor(d->name, d->folder)) {
          std::error_code ec;
          fs::remove(*path, ec);
        }
        d->fail(Value{{"code", -3}});
      } else {
        d->succeed();
      }
    });
    return;
  }
  d->succeed();
}

void Downloads::downloadFile(const std::string& url, double timeoutSeconds, const std::string& name,
                             engine::Folder folder, DownloadCallback callback) {
  const auto target = files_.pathFor(name, folder);
  if (!target || url.empty()) {
    // An empty address wins over a missing path, so the reason is "nourl" when both apply.
    failLater(name, folder, url.empty() ? Value("nourl") : networkError(), std::move(callback));
    return;
  }
  auto d = std::make_shared<Download>(loop_);
  d->name = name;
  d->folder = folder;
  d->callback = std::move(callback);
  d->http = &http_;
  d->partPath = *target;
  // Appended to the full target path, so the part file lies in the same folder and the later
  // rename stays within it. The random number keeps two downloads of the same file from sharing a
  // part file, barring an equal draw.
  d->partPath += ".part" + std::to_string(random_() % 1000000000);

  const double timeoutMs = timeoutSeconds * 1000;
  d->deadline = loop_.now() + timeoutMs;
  // Made before the request so that, due together, the watchdog decides first.
  d->watchdog = loop_.performWithDelay(timeoutMs, [d] {
    if (d->done) return;
    d->http->cancel(d->request);
    d->fail("timeout");
  });

  engine::HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.timeoutMs = timeoutMs;
  request.downloadTo = d->partPath;
  d->request = http_.request(std::move(request), [this, d, target = *target](const engine::HttpResponse& response) {
    // The watchdog has already reported "timeout", so a late response is dropped.
    if (d->done) return;
    if (response.isError) {
      // A transport time-out at the deadline is the watchdog's "timeout".
      d->fail(loop_.now() >= d->deadline ? Value("timeout") : networkError());
      return;
    }
    std::error_code ec;
    // Any status outside 200 to 299 fails, even when a body was written; finish() then removes the
    // part file.
    if (response.status < 200 || response.status > 299 || !response.file || !fs::is_regular_file(d->partPath, ec)) {
      d->fail(networkError());
      return;
    }
    // Replaces an older file of that name in one step. Until this point the target is untouched,
    // so a failed request leaves the older file in place.
    fs::rename(d->partPath, target, ec);
    if (ec) {
      d->fail(networkError());
      return;
    }
    // The watchdog has no say any more; the end is checked a moment later.
    loop_.cancel(d->watchdog);
    loop_.performWithDelay(kCheckDelayMs, [this, d] { afterEnd(d); });
  });
}

void Downloads::loadFile(const std::string& name, engine::Folder folder, const std::string& url,
                         DownloadCallback callback, double timeoutSeconds) {
  // Only presence under this name counts: the address is not compared, and a present file succeeds
  // even when url is empty.
  if (fileExists(files_, config_, name, folder)) {
    loop_.performWithDelay(1, [name, folder, callback = std::move(callback)] {
      DownloadResult r;
      r.ok = true;
      r.name = name;
      r.folder = folder;
      callback(r);
    });
    return;
  }
  if (url.empty()) {
    failLater(name, folder, "nourl", std::move(callback));
    return;
  }
  downloadFile(url, timeoutSeconds, name, folder, std::move(callback));
}

}  // namespace vantrel
