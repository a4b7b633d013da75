#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/value.hpp"
#include "engine/io/files.hpp"

namespace engine {
class Http;
class Loop;
}  // namespace engine

namespace vantrel {

class Log;

// The outcome of loadFile/downloadFile, always delivered on a later loop turn and
// exactly once. On failure `reason` is {"code": -4} (request failed, non-2xx answer
// or no file), "timeout" (the watchdog fired), "nourl" (no file and no address) or
// {"code": -3} (the debug test failure).
struct DownloadResult {
  bool ok = false;
  std::string name;
  engine::Folder folder = engine::Folder::Temporary;
  Value reason;
};
using DownloadCallback = std::function<void(const DownloadResult&)>;

// Files fetched over HTTP into the app's folders. Reads config (debug, the fake
// lag and the test failure) at every download. Every piece must outlive the
// downloads it starts (the app's loop runs no frame after they are gone).
class Downloads {
 public:
  Downloads(engine::Loop& loop, engine::Http& http, const engine::Files& files, const Value& config, Log& log,
            std::mt19937_64& random)
      : loop_(loop), http_(http), files_(files), config_(config), log_(log), random_(random) {}

  // The file when it is already there (1 ms later), else a download of url into it.
  void loadFile(const std::string& name, engine::Folder folder, const std::string& url, DownloadCallback callback,
                double timeoutSeconds = 35);

  // GET url into the named file. The body goes to a temporary name and is renamed
  // only after a complete 2xx answer, so a failed download never leaves a file that
  // would later pass for "already cached".
  void downloadFile(const std::string& url, double timeoutSeconds, const std::string& name, engine::Folder folder,
                    DownloadCallback callback);

 private:
  struct Download;
  void failLater(const std::string& name, engine::Folder folder, Value reason, DownloadCallback callback);
  void afterEnd(const std::shared_ptr<Download>& d);

  engine::Loop& loop_;
  engine::Http& http_;
  const engine::Files& files_;
  const Value& config_;
  Log& log_;
  std::mt19937_64& random_;
};

}  // namespace vantrel
