#include "store/pg_text_codec.hpp"

namespace backend {

std::string toStoredText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\0' || c == '\1') {
      out += '\1';
      out += c == '\0' ? '0' : '1';
    } else {
      out += c;
    }
  }
  return out;
}

std::string fromStoredText(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\1' && i + 1 < stored.size() && (stored[i + 1] == '0' || stored[i + 1] == '1')) {
      out += stored[++i] == '0' ? '\0' : '\1';
    } else {
      out += stored[i];
    }
  }
  return out;
}

namespace {

constexpr std::string_view kNul = "\\u0000", kOne = "\\u0001";

// Copies `json` with each escape \u0000 or \u0001 given to `escape`,
// which appends its replacement and returns how many characters it used; a backslash pair
// is copied whole, so that an escaped backslash before "u0000" is never taken for one.
template <typename Escape>
std::string rewriteEscapes(std::string_view json, Escape escape) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    if (const std::size_t used = escape(json.substr(i), out)) {
      i += used - 1;
      continue;
    }
    out += json[i];
    out += json[++i];
  }
  return out;
}

}  // namespace

std::string toStoredJson(std::string_view json) {
  return rewriteEscapes(json, [](std::string_view at, std::string& out) -> std::size_t {
    if (at.substr(0, kNul.size()) == kNul) {
      out += kOne;
      out += '0';
      return kNul.size();
    }
    if (at.substr(0, kOne.size()) == kOne) {
      out += kOne;
      out += '1';
      return kOne.size();
    }
    return 0;
  });
}

std::string fromStoredJson(std::string_view stored) {
  return rewriteEscapes(stored, [](std::string_view at, std::string& out) -> std::size_t {
    if (at.size() <= kOne.size() || at.substr(0, kOne.size()) != kOne) return 0;
    const char mark = at[kOne.size()];
    if (mark != '0' && mark != '1') return 0;
    out += mark == '0' ? kNul : kOne;
    return kOne.size() + 1;
  });
}

}  // namespace backend
