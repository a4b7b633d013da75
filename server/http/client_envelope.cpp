#include "http/client_envelope.hpp"

#include <optional>
#include <string_view>

namespace backend {
namespace {

// Read, then dropped: the server keeps no installation per session and serves every version.
constexpr const char* kIgnored[] = {"_InstallationId", "_ClientVersion", "_RevocableSession"};

// Takes a text member out of the record; a value of another type is dropped too.
std::optional<std::string> take(Value& record, const char* key, bool& found) {
  const auto it = record.find(key);
  if (it == record.end()) return std::nullopt;
  found = true;
  std::optional<std::string> text;
  if (it->is_string()) text = it->get<std::string>();
  record.erase(it);
  return text;
}

void fill(std::optional<std::string>& header, std::optional<std::string> fromBody) {
  if (!header && fromBody) header = std::move(fromBody);
}

}  // namespace

void addBodyParams(const Value& record, std::multimap<std::string, std::string>& params) {
  for (const auto& item : record.items())
    params.emplace(item.key(), item.value().is_string() ? item.value().get<std::string>() : dumpValue(item.value()));
}

void openClientEnvelope(HttpRequest& request) {
  // Most bodies are the game client's, with nothing to open: skip them without parsing.
  if (request.method != "POST" || request.body.find("\"_") == std::string::npos) return;
  Value body = parseClientJson(request.body);
  if (!body.is_object()) return;
  bool found = false;
  fill(request.appId, take(body, "_ApplicationId", found));
  fill(request.javascriptKey, take(body, "_JavaScriptKey", found));
  fill(request.sessionToken, take(body, "_SessionToken", found));
  for (const char* key : kIgnored) take(body, key, found);
  const auto method = take(body, "_method", found);
  if (!found) return;
  if (method && !method->empty()) request.method = *method;
  if (request.method == "GET" || request.method == "DELETE") {
    addBodyParams(body, request.params);
    request.body.clear();
  } else {
    request.body = dumpValue(body);
  }
}

}  // namespace backend
