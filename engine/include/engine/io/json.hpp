#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::json;

// Failures are values: nothing when the text is not JSON, or nests deeper
// than any record of the game (256 levels).
std::optional<Json> parseJson(const std::string& text);
std::optional<Json> readJsonFile(const std::filesystem::path& path);
bool writeJsonFile(const std::filesystem::path& path, const Json& value, int indent = -1);

}  // namespace engine
