/*
 * Builds a search address from config and the caller's words, sends it, and reduces the JSON
 * answer to one optional link. getItunesUrl logs the address from musicSearchUrl before sending,
 * then reads the answer in the HTTP callback. A failed request, an undecodable body, an empty
 * result list and a link that is not text all reach the caller as nullopt.
 */
#include "online/itunes_url.hpp"

#include "core/log.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

// Works byte by byte, so é in UTF-8 (C3 A9) becomes %C3%A9. The bytes are read as unsigned so that
// c >> 4 stays within 0 to 15 and isalnum gets a value it accepts.
std::string encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (c == ' ' || c == '+') {
      out += '+';
    } else if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string musicSearchUrl(const Value& config, const std::string& term, const std::string& country) {
  const Value& base = field(field(config, "musicStore"), "searchUrl");
  return (base.is_string() ? base.get<std::string>() : "") + "?term=" + encode(term) + "&country=" + encode(country);
}

void getItunesUrl(engine::Http& http, const Value& config, Log& log, const std::string& term,
                  const std::string& country, const std::string& kind,
                  std::function<void(std::optional<std::string> link)> callback) {
  engine::HttpRequest request;
  request.url = musicSearchUrl(config, term, country);
  log.write("ITUNES", "Url: " + request.url);
  http.request(std::move(request), [kind, callback = std::move(callback)](const engine::HttpResponse& r) {
    if (!callback) return;
    const auto body = r.isError ? std::nullopt : engine::parseJson(r.body);
    // Without a body the lookup goes to an empty object, so the one array check below covers
    // failed requests too.
    const Value& results = body ? field(*body, "results") : field(Value::object(), "results");
    if (!results.is_array() || results.empty()) {
      callback(std::nullopt);
      return;
    }
    const Value& link = field(results[0], kind == "song" ? "trackViewUrl" : "artistViewUrl");
    callback(link.is_string() ? std::optional<std::string>(link.get<std::string>()) : std::nullopt);
  });
}

}  // namespace vantrel
