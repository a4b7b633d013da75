/*
 * Fetches a file in two steps: a probe request shows whether the network is up, and its answer
 * starts the real download. The old content is kept in memory meanwhile, so onCallback() can write
 * it back if too little arrived. Both answers come later and check alive_ first, since the service
 * may be gone by then.
 */
#include "online/web_service.hpp"

#include "core/log.hpp"

namespace vantrel {

WebService::WebService(engine::Http& http, const engine::Files& files, Log& log, std::string probeUrl)
    : http_(http), files_(files), log_(log), probeUrl_(std::move(probeUrl)) {}

WebService::~WebService() { *alive_ = false; }

void WebService::fetch(const std::string& fileName, Callback callback, const std::string& url) {
  engine::HttpRequest probe;
  probe.url = probeUrl_;
  http_.request(std::move(probe), [this, alive = std::weak_ptr<bool>(alive_), fileName, url,
                                   callback = std::move(callback)](const engine::HttpResponse& probed) {
    // The lambda holds a bare this, and the weak pointer expires with the service, so this test
    // must come before any member is used.
    if (alive.expired()) return;
    if (probed.isError) {
      log_.write("WEBSERVICE", "No internet for " + fileName);
      return;
    }
    // This must be read before the download starts, because the download writes to the same path.
    // A missing file counts as empty.
    const std::string oldContent = files_.read(fileName, engine::Folder::Documents).value_or("");
    const auto target = files_.pathFor(fileName, engine::Folder::Documents);
    if (!target) return;
    engine::HttpRequest download;
    download.url = url;
    download.timeoutMs = kTimeoutMs;
    download.downloadTo = *target;
    download.onProgress = [](const engine::HttpProgress&) {};
    http_.request(std::move(download), [this, alive, fileName, oldContent, callback](const engine::HttpResponse& r) {
      if (alive.expired()) return;
      if (r.isError) {
        log_.write("WEBSERVICE", "Network error", 4);
        if (callback) callback(r, false);
        return;
      }
      // The repair runs first, so the caller's callback already finds the final file.
      onCallback(r, oldContent, fileName);
      if (callback) callback(r, true);
    });
  });
}

void WebService::onCallback(const engine::HttpResponse& event, const std::string& oldContent,
                            const std::string& fileName) {
  // An error status writes no file: what was there stays.
  if (!event.file) return;
  const std::string got = files_.read(fileName, engine::Folder::Documents).value_or("");
  // An answer such as "[]" has 2 bytes and is undone, while 4 bytes are kept. A file that cannot
  // be read counts as 0 bytes.
  if (got.size() > 3) return;
  log_.write("WEBSERVICE", "Downloaded an empty file for " + fileName, 4);
  files_.write(fileName, oldContent, engine::Folder::Documents);
}

}  // namespace vantrel
