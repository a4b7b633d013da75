/*
 * Turns a record into URL query text, one key=value pair for each member that is not null.
 */
#include "online/parse_query.hpp"

#include "engine/native/native_urls.hpp"

namespace vantrel {

namespace {

std::string paramText(const std::string& key, const Value& value) {
  if (value.is_string()) return value.get<std::string>();
  // Only count turns a boolean into a digit; under another key, true is sent as the word true.
  if (key == "count" && value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return value.dump();  // where, and any record or number
}

}  // namespace

std::string encodeParseQuery(const Value& query) {
  if (!query.is_object()) return "";
  std::string text;
  for (const auto& [key, value] : query.items()) {
    // Skipped before the separator is added, so {"limit": 10, "where": null} gives "?limit=10"
    // with no stray "&".
    if (value.is_null()) continue;
    text += text.empty() ? "?" : "&";
    text += engine::percentEncode(key) + "=" + engine::percentEncode(paramText(key, value));
  }
  return text;
}

}  // namespace vantrel
