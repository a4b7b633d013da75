#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Loop;

using RequestId = std::uint64_t;

// Bytes moved so far; a total of 0 means not known (yet).
struct HttpProgress {
  std::int64_t downloaded = 0;
  std::int64_t downloadTotal = 0;
  std::int64_t uploaded = 0;
  std::int64_t uploadTotal = 0;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::map<std::string, std::string> headers;
  std::string body;
  double timeoutMs = 30000;  // 0: no limit
  // When set, the answer's body is written (atomically) to this file instead.
  std::optional<std::filesystem::path> downloadTo;
  // Optional; called on loop turns while the transfer moves, never after the answer.
  std::function<void(const HttpProgress&)> onProgress;
};

struct HttpResponse {
  bool isError = false;                        // transport failure (no answer at all)
  std::string errorMessage;                    // why, when isError
  int status = 0;                              // HTTP status when an answer came
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // empty for downloads
  // The written file of a download; set only for a complete answer with a
  // 2xx status, otherwise no file is left behind.
  std::optional<std::filesystem::path> file;
};

// Asynchronous HTTP. Answers always arrive on a later turn of the loop,
// never inside request().
class Http {
 public:
  virtual ~Http() = default;
  virtual RequestId request(HttpRequest request, std::function<void(const HttpResponse&)> onDone) = 0;
  // A cancelled request never calls back.
  virtual bool cancel(RequestId id) = 0;
};

}  // namespace engine
