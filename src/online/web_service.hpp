#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/io/files.hpp"
#include "engine/io/http.hpp"

namespace vantrel {

class Log;

// Downloads an address into a documents file after a connectivity probe. A
// download that comes back with 3 bytes or fewer gives the file its old content
// back, and one with an error status leaves the file as it was: earlier data is
// never replaced by an empty answer.
class WebService {
 public:
  static constexpr double kTimeoutMs = 5000;
  // ok: the download ended (false for a transport error).
  using Callback = std::function<void(const engine::HttpResponse& event, bool ok)>;

  // probeUrl: any page that answers when the network is up (its status is not read).
  WebService(engine::Http& http, const engine::Files& files, Log& log, std::string probeUrl);
  ~WebService();
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  // Probes the address, then downloads it into the documents file fileName.
  void fetch(const std::string& fileName, Callback callback, const std::string& url);
  // Puts the old content back when the downloaded file holds 3 bytes or fewer.
  void onCallback(const engine::HttpResponse& event, const std::string& oldContent, const std::string& fileName);

 private:
  engine::Http& http_;
  const engine::Files& files_;
  Log& log_;
  std::string probeUrl_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
