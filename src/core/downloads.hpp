#pragma once

#include <functional>
#include <string>

#include "core/value.hpp"
#include "engine/io/files.hpp"

namespace vantrel {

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

// The file when it is already there (1 ms later), else a download of url into it.
void loadFile(const std::string& name, engine::Folder folder, const std::string& url, DownloadCallback callback,
              double timeoutSeconds = 35);

// GET url into the named file. The body goes to a temporary name and is renamed
// only after a complete 2xx answer, so a failed download never leaves a file that
// would later pass for "already cached".
void downloadFile(const std::string& url, double timeoutSeconds, const std::string& name, engine::Folder folder,
                  DownloadCallback callback);

}  // namespace vantrel
