/*
 * Small helpers that resolve a name within one of the engine's folders, then test, read, write or
 * delete that file. A name that yields no path is reported as absent or unwritten, or is ignored
 * on removal.
 */
#include "core/file_utils.hpp"

#include <filesystem>
#include <fstream>

#include "engine/io/json.hpp"

namespace vantrel {

namespace {

// "png" or "jpg" after at least one character: ".png", "_png", ... all count.
bool looksLikeImage(const std::string& name) {
  return name.find("png", 1) != std::string::npos || name.find("jpg", 1) != std::string::npos;
}

}  // namespace

bool fileExists(const engine::Files& files, const Value& config, const std::string& name, engine::Folder folder) {
  const auto path = files.pathFor(name, folder);
  if (!path) return false;
  if (folder == engine::Folder::Resource && truthy(field(config, "apple")) && looksLikeImage(name)) return true;
  // The error_code overload keeps file system errors from throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return false;
  // Opening the file also tests that it can be read, not just that it exists.
  std::ifstream in(*path, std::ios::binary);
  return static_cast<bool>(in);
}

std::optional<Value> loadJSON(const engine::Files& files, const std::string& name, engine::Folder folder) {
  const auto text = files.read(name, folder);
  // The limit also turns short valid JSON such as {} or [] into nothing.
  if (!text || text->size() < 5) return std::nullopt;
  return engine::parseJson(*text);
}

bool saveJSON(const engine::Files& files, const Value& value, const std::string& name, engine::Folder folder) {
  const auto path = files.pathFor(name, folder);
  return path && engine::writeJsonFile(*path, value);
}

void removeFile(const engine::Files& files, const std::string& name) {
  const auto path = files.pathFor(name, engine::Folder::Documents);
  // Protects the folder itself, since std::filesystem::remove also deletes an empty directory.
  if (!path || *path == files.folder(engine::Folder::Documents)) return;
  std::error_code ec;
  std::filesystem::remove(*path, ec);
}

}  // namespace vantrel
