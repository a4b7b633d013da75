#include "engine/io/json.hpp"

#include "engine/io/files.hpp"

namespace engine {

std::optional<Json> parseJson(const std::string& text) {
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
