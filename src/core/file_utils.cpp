#include "core/file_utils.hpp"

#include <filesystem>
#include <fstream>

#include "core/services.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

// "png" or "jpg" after at least one character: ".png", "_png", ... all count.
bool looksLikeImage(const std::string& name) {
  return name.find("png", 1) != std::string::npos || name.find("jpg", 1) != std::string::npos;
}

}  // namespace

bool fileExists(const std::string& name, engine::Folder folder) {
  const Services& s = services();
  const auto path = s.files->pathFor(name, folder);
  if (!path) return false;
  if (folder == engine::Folder::Resource && truthy(field(s.config, "apple")) && looksLikeImage(name)) return true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return false;
  std::ifstream in(*path, std::ios::binary);
  return static_cast<bool>(in);
}

std::optional<Value> loadJSON(const engine::Files& files, const std::string& name, engine::Folder folder) {
  const auto text = files.read(name, folder);
  if (!text || text->size() < 5) return std::nullopt;
  return engine::parseJson(*text);
}

std::optional<Value> loadJSON(const std::string& name, engine::Folder folder) {
  return loadJSON(*services().files, name, folder);
}

bool saveJSON(const engine::Files& files, const Value& value, const std::string& name, engine::Folder folder) {
  const auto path = files.pathFor(name, folder);
  return path && engine::writeJsonFile(*path, value);
}

bool saveJSON(const Value& value, const std::string& name, engine::Folder folder) {
  return saveJSON(*services().files, value, name, folder);
}

void removeFile(const std::string& name) {
  const auto path = services().files->pathFor(name, engine::Folder::Documents);
  if (!path || *path == services().files->folder(engine::Folder::Documents)) return;
  std::error_code ec;
  std::filesystem::remove(*path, ec);
}

}  // namespace vantrel
