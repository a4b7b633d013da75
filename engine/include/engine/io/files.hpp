#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Folder { Resource, Documents, Temporary };

// The three folders the game sees. Names are relative to a folder; a name that
// would leave its folder ("..", absolute paths) is refused.
class Files {
 public:
  Files(std::filesystem::path resource, std::filesystem::path documents, std::filesystem::path temporary);

  const std::filesystem::path& folder(Folder folder) const;
  // Full path of name inside folder, or nothing when the name escapes the folder.
  std::optional<std::filesystem::path> pathFor(const std::string& name, Folder folder = Folder::Resource) const;

  bool exists(const std::string& name, Folder folder = Folder::Resource) const;
  std::optional<std::string> read(const std::string& name, Folder folder = Folder::Resource) const;
  bool write(const std::string& name, const std::string& content, Folder folder = Folder::Documents) const;
  bool remove(const std::string& name, Folder folder = Folder::Documents) const;
  bool createFolder(const std::string& name, Folder folder = Folder::Documents) const;
  // Entry names of a folder inside folder, sorted; empty when absent.
  std::vector<std::string> list(const std::string& name, Folder folder = Folder::Documents) const;

 private:
  std::filesystem::path resource_;
  std::filesystem::path documents_;
  std::filesystem::path temporary_;
};

// Whole-file helpers on plain paths.
std::optional<std::string> readFile(const std::filesystem::path& path);
// Writes a temporary file beside the target, then renames it over the target.
bool writeFileAtomic(const std::filesystem::path& path, const std::string& content);

}  // namespace engine
