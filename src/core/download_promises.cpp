/*
 * Wraps the two download calls as promise stages; nothing is fetched until the stage runs, so the
 * Downloads object, captured by reference, must still exist then.
 */
#include "core/download_promises.hpp"

#include "core/downloads.hpp"

namespace vantrel {

namespace {

DownloadCallback settle(const Deferred& deferred) {
  return [deferred](const DownloadResult& result) {
    // A stage hands on the file name as its value, so a success with an empty name is treated as a
    // failure.
    if (result.ok && !result.name.empty()) {
      deferred.success(result.name);
    } else {
      deferred.fail(result.reason);
    }
  };
}

}  // namespace

Executor loadPromise(Downloads& downloads, const std::string& url, const std::string& name, engine::Folder folder) {
  return [&downloads, url, name, folder](Deferred deferred, const Values&) {
    downloads.loadFile(name, folder, url, settle(deferred), 35);
  };
}

Executor downloadPromise(Downloads& downloads, const std::string& url, const std::string& name, engine::Folder folder) {
  return [&downloads, url, name, folder](Deferred deferred, const Values&) {
    downloads.downloadFile(url, 30, name, folder, settle(deferred));
  };
}

}  // namespace vantrel
