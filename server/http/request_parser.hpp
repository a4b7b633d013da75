#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// What a request may weigh before it is read: the head (request line and headers) and the body
// are bounded however the body is framed.
struct RequestLimits {
  std::size_t maxHeadBytes = 128 * 1024;  // a query of 1000 ids in the URL fits
  std::size_t maxHeaders = 100;
  std::size_t maxBodyBytes = 1 << 20;
};

struct ParsedRequest {
  std::string method;
  std::string target;                               // path and query, as sent
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool keepAlive = true;
  bool expectsContinue = false;

  std::optional<std::string> header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
};

// Reads one HTTP/1.x request from bytes as they come. Refuses, as soon as the bytes show it,
// a head or body over the limits and framings that could be read two ways.
class RequestParser {
 public:
  enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

  explicit RequestParser(RequestLimits limits) : limits_(limits) {}

  // Takes bytes from the front of `input` and erases those used. Stops at the end of one request.
  State feed(std::string& input);
  State state() const { return state_; }
  // Once the head is read: the body is still to come.
  bool headDone() const { return state_ != State::Head; }
  // When failed: the HTTP status to answer (400, 413, 431, 501, 505).
  int failureStatus() const { return failure_; }
  ParsedRequest& request() { return request_; }
  // Ready for the next request of the same connection.
  void reset();

 private:
  State fail(int status);
  State parseHead(std::string_view head);
  bool headerLine(std::string_view line);
  State startBody();

  RequestLimits limits_;
  State state_ = State::Head;
  int failure_ = 0;
  ParsedRequest request_;
  std::size_t remaining_ = 0;  // of the body or of the current chunk
  std::size_t trailerBytes_ = 0;
  bool http10_ = false;
};

// Percent-decoding of a path; "+" stays as it is. Empty when the text is malformed.
std::optional<std::string> decodePath(std::string_view text);

// key=value pairs of a query text, "+" read as a space.
std::multimap<std::string, std::string> parseQueryText(std::string_view text);

}  // namespace backend
