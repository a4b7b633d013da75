/*
 * Keeps secrets out of text bound for the log in two ways: by field name in a structured value,
 * and by exact match in a finished line. The field walk builds a new value and also goes into JSON
 * held in strings. The text pass knows only the secrets its caller hands it.
 */
#include "online/secret_scrubber.hpp"
#include "engine/io/json.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace vantrel {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Declared ahead because cleanedText() and cleaned() call each other.
Value cleaned(const Value& value, int depth);

// An error text may hold a whole JSON record; clean it and write it back.
Value cleanedText(const Value& text, int depth) {
  const std::string& raw = text.get_ref<const std::string&>();
  if (raw.empty() || (raw.front() != '{' && raw.front() != '[')) return text;
  const auto parsed = engine::parseJson(raw);
  if (!parsed || !parsed->is_structured()) return text;
  const Value& inner = *parsed;
  // The depth carries on, so JSON text nested in JSON text counts towards the same limit.
  Value clean = cleaned(inner, depth + 1);
  // Unchanged text keeps its own spacing; a changed one comes back compact: { "a": 1, "apiKey":
  // "x" } becomes {"a":1}.
  if (clean == inner) return text;
  return clean.dump();
}

Value cleaned(const Value& value, int depth) {
  // Answers are shallow; the bound only stops a hostile one from recursing without end.
  if (depth > 64) return Value("***");
  if (value.is_object()) {
    Value out = Value::object();
    for (const auto& [key, item] : value.items()) {
      if (!isSecretField(key)) out[key] = cleaned(item, depth + 1);
    }
    return out;
  }
  if (value.is_array()) {
    Value out = Value::array();
    for (const Value& item : value) out.push_back(cleaned(item, depth + 1));
    return out;
  }
  if (value.is_string()) return cleanedText(value, depth);
  return value;
}

}  // namespace

bool isSecretField(std::string_view name) {
  // Entries must be lower case, since the name is lowered before the comparison.
  static const std::array<std::string_view, 22> kNames = {
      "password",    "_hashed_password", "newpassword", "sessiontoken",  "_session_token", "access_token",
      "accesstoken", "auth_token",       "authtoken",   "refresh_token", "id_token",       "token_secret",
      "appid",       "applicationid",    "apikey",      "restapikey",    "restkey",        "masterkey",
      "clientkey",   "javascriptkey",    "secret_key",  "game_key"};
  const std::string key = lowered(name);
  return std::find(kNames.begin(), kNames.end(), key) != kNames.end();
}

Value withoutSecrets(const Value& value) { return cleaned(value, 0); }

std::string maskSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    // The search goes on behind the three stars; a secret of "*" would otherwise match its own
    // mask for ever.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

}  // namespace vantrel
