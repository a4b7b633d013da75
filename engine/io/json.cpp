#include "engine/io/json.hpp"

#include "engine/io/files.hpp"

namespace engine {

namespace {

// Deeper than any record the game reads or writes. The writer and the
// comparisons recurse, so a hostile nesting (a damaged file, a server answer)
// would otherwise overflow the stack later, far from where it came in.
constexpr int kMaxJsonDepth = 256;

bool nestsTooDeep(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> parseJson(const std::string& text) {
  if (nestsTooDeep(text)) return std::nullopt;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<Json> readJsonFile(const std::filesystem::path& path) {
  const auto text = readFile(path);
  if (!text) return std::nullopt;
  return parseJson(*text);
}

bool writeJsonFile(const std::filesystem::path& path, const Json& value, int indent) {
  std::string text;
  try {
    // Invalid UTF-8 in a text is replaced rather than failing the whole write.
    text = value.dump(indent, ' ', false, Json::error_handler_t::replace);
  } catch (const Json::exception&) {
    return false;
  }
  return writeFileAtomic(path, text);
}

}  // namespace engine
