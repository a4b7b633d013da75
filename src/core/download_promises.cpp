#include "core/download_promises.hpp"

#include "core/downloads.hpp"

namespace vantrel {

namespace {

DownloadCallback settle(const Deferred& deferred) {
  return [deferred](const DownloadResult& result) {
    if (result.ok && !result.name.empty()) {
      deferred.success(result.name);
    } else {
      deferred.fail(result.reason);
    }
  };
}

}  // namespace

Executor loadPromise(const std::string& url, const std::string& name, engine::Folder folder) {
  return [url, name, folder](Deferred deferred, const Values&) { loadFile(name, folder, url, settle(deferred), 35); };
}

Executor downloadPromise(const std::string& url, const std::string& name, engine::Folder folder) {
  return
      [url, name, folder](Deferred deferred, const Values&) { downloadFile(url, 30, name, folder, settle(deferred)); };
}

}  // namespace vantrel
