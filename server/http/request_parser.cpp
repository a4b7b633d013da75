/*
 * Turns the bytes of a connection into one HTTP request, step by step, however they are split.
 * feed() runs a state machine over the front of the input: the head is parsed once whole,
 * startBody() then picks a counted body, chunks or no body, and the body bytes move into the
 * request as they come. A step that lacks bytes leaves the loop and goes on at the next feed().
 * Done and Failed are final until reset(). Decoders for paths and query texts follow the parser.
 */
#include "http/request_parser.hpp"

#include <algorithm>
#include <cctype>

namespace backend {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// A decimal of digits only, without overflow.
std::optional<std::size_t> decimal(std::string_view text) {
  // Eighteen digits stay below 10^18, which fits a 64-bit size_t, so the sum below cannot
  // overflow; an empty text, a sign or a space is refused.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

std::optional<std::size_t> hexadecimal(std::string_view text) {
  // Fifteen hex digits are at most 60 bits, so the value cannot overflow a 64-bit size_t. "1a"
  // gives 1 * 16 + 10 = 26.
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::size_t>(digit);
  }
  return value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each %XX into one byte and refuses the whole text on a cut or non-hex escape. "%2F" gives
// 2 * 16 + 15 = 47, a slash. The output is not decoded again, so "%2541" becomes "%41".
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

}  // namespace

// Clears all but the limits. Bytes of a following request are still in the caller's input, since
// feed() erases no more than it used; the old request is dropped, so take what is needed first.
void RequestParser::reset() {
  state_ = State::Head;
  failure_ = 0;
  request_ = ParsedRequest{};
  remaining_ = 0;
  trailerBytes_ = 0;
  http10_ = false;
}

RequestParser::State RequestParser::fail(int status) {
  failure_ = status;
  state_ = State::Failed;
  return state_;
}

RequestParser::State RequestParser::feed(std::string& input) {
  size_t used = 0;
  // Cuts the next line without its CRLF and moves past it; a false return leaves `used` alone, so
  // the line is looked for again when more bytes come.
  auto line = [&](std::string_view& out) {
    const size_t end = input.find("\r\n", used);
    if (end == std::string::npos) return false;
    out = std::string_view(input).substr(used, end - used);
    used = end + 2;
    return true;
  };
  while (state_ != State::Done && state_ != State::Failed) {
    if (state_ == State::Head) {
      // Blank lines before a request are allowed; a head is read only once it is whole.
      while (input.compare(used, 2, "\r\n") == 0) used += 2;
      const size_t end = input.find("\r\n\r\n", used);
      if (end == std::string::npos) {
        if (input.size() - used > limits_.maxHeadBytes) fail(431);
        break;
      }
      if (end - used > limits_.maxHeadBytes) {
        fail(431);
        break;
      }
      // The last header keeps its CRLF, since parseHead() looks for one after every line. The view
      // points into input, so the erase waits until the loop is over.
      const std::string_view head = std::string_view(input).substr(used, end - used + 2);
      used = end + 4;
      parseHead(head);
    } else if (state_ == State::Body) {
      const size_t take = std::min(remaining_, input.size() - used);
      request_.body.append(input, used, take);
      used += take;
      remaining_ -= take;
      if (remaining_ > 0) break;
      state_ = State::Done;
    } else if (state_ == State::ChunkSize) {
      std::string_view sizeLine;
      if (!line(sizeLine)) {
        if (input.size() - used > 1024) fail(400);
        break;
      }
      // An extension after the semicolon is ignored: "1a;x=y" is a chunk of 26 bytes.
      const size_t extension = sizeLine.find(';');
      const auto size = hexadecimal(trim(sizeLine.substr(0, extension)));
      if (!size) {
        fail(400);
        break;
      }
      // The subtraction cannot wrap, as every earlier chunk passed this same test. With a limit of
      // 1000 and 900 bytes held, a chunk of 101 is refused before its data is read.
      if (*size > limits_.maxBodyBytes - request_.body.size()) {
        fail(413);
        break;
      }
      remaining_ = *size;
      state_ = *size == 0 ? State::Trailer : State::ChunkData;
    } else if (state_ == State::ChunkData) {
      const size_t take = std::min(remaining_, input.size() - used);
      request_.body.append(input, used, take);
      used += take;
      remaining_ -= take;
      if (remaining_ > 0) break;
      state_ = State::ChunkEnd;
    } else if (state_ == State::ChunkEnd) {
      if (input.size() - used < 2) break;
      if (input.compare(used, 2, "\r\n") != 0) {
        fail(400);
        break;
      }
      used += 2;
      state_ = State::ChunkSize;
    } else if (state_ == State::Trailer) {
      // Trailer fields are read and dropped, within the head's bounds.
      std::string_view field;
      if (!line(field)) {
        if (input.size() - used + trailerBytes_ > limits_.maxHeadBytes) fail(431);
        break;
      }
      // Counted over all trailer lines, CRLF included, because many short fields would each pass a
      // limit on one line.
      trailerBytes_ += field.size() + 2;
      if (trailerBytes_ > limits_.maxHeadBytes) {
        fail(431);
        break;
      }
      if (field.empty()) state_ = State::Done;
    }
  }
  input.erase(0, used);
  return state_;
}

RequestParser::State RequestParser::parseHead(std::string_view head) {
  size_t start = 0;
  bool first = true;
  size_t count = 0;
  while (start < head.size()) {
    const size_t end = head.find("\r\n", start);
    const std::string_view text = head.substr(start, end - start);
    start = end + 2;
    if (first) {
      first = false;
      const size_t a = text.find(' '), b = text.rfind(' ');
      if (a == std::string_view::npos || b == a) return fail(400);
      request_.method = std::string(text.substr(0, a));
      request_.target = std::string(text.substr(a + 1, b - a - 1));
      // Another HTTP version, such as HTTP/2.0, gets 505; a text that does not begin with "HTTP/"
      // gets 400.
      const std::string_view version = text.substr(b + 1);
      if (!isToken(request_.method) || request_.target.empty() || request_.target[0] != '/') return fail(400);
      if (version == "HTTP/1.0")
        http10_ = true;
      else if (version != "HTTP/1.1")
        return fail(version.rfind("HTTP/", 0) == 0 ? 505 : 400);
      continue;
    }
    if (++count > limits_.maxHeaders) return fail(431);
    if (!headerLine(text)) return fail(400);
  }
  if (first) return fail(400);
  return startBody();
}

bool RequestParser::headerLine(std::string_view line) {
  const size_t colon = line.find(':');
  // A space is no token character, so a blank before the colon or a folded line that starts with
  // one is refused.
  if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return false;
  const std::string_view value = trim(line.substr(colon + 1));
  if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }))
    return false;
  request_.headers.emplace(lower(line.substr(0, colon)), std::string(value));
  return true;
}

RequestParser::State RequestParser::startBody() {
  const auto connection = request_.header("connection");
  const std::string token = connection ? lower(*connection) : "";
  request_.keepAlive =
      http10_ ? token.find("keep-alive") != std::string::npos : token.find("close") == std::string::npos;
  const auto expect = request_.header("expect");
  request_.expectsContinue = expect && lower(*expect) == "100-continue" && !http10_;

  // Every Content-Length must be one and the same number; with a transfer coding it could be
  // read two ways, so both together are refused.
  std::optional<std::size_t> length;
  const auto lengths = request_.headers.equal_range("content-length");
  for (auto it = lengths.first; it != lengths.second; ++it) {
    // Repeated headers and comma lists go through the same check: "5, 5" counts as 5, while "5, 6"
    // and "5," are refused.
    std::string_view rest = it->second;
    while (true) {
      const size_t comma = rest.find(',');
      const auto value = decimal(trim(rest.substr(0, comma)));
      if (!value || (length && *length != *value)) return fail(400);
      length = value;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  const auto codings = request_.headers.equal_range("transfer-encoding");
  if (codings.first != codings.second) {
    if (length || std::next(codings.first) != codings.second) return fail(400);
    if (lower(trim(codings.first->second)) != "chunked") return fail(501);
    state_ = State::ChunkSize;
    return state_;
  }
  if (length && *length > limits_.maxBodyBytes) return fail(413);
  remaining_ = length.value_or(0);
  state_ = remaining_ > 0 ? State::Body : State::Done;
  return state_;
}

std::optional<std::string> decodePath(std::string_view text) { return percentDecode(text, false); }

// Splits before decoding, so an escaped & or = stays inside its key or value. A key without = gets
// an empty value, empty pairs and pairs with a bad escape are left out, and repeated keys are all
// kept: "a=1&&b" gives a as 1 and b as empty.
std::multimap<std::string, std::string> parseQueryText(std::string_view text) {
  std::multimap<std::string, std::string> params;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      auto key = percentDecode(pair.substr(0, eq), true);
      auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
      if (key && value) params.emplace(std::move(*key), std::move(*value));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return params;
}

}  // namespace backend
