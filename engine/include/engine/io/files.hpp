#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Folder { Resource, Documents, Temporary };

// The resource folder as an overlay of folders in lookup order: a name is found
// in the first folder that has it. A build puts its generated pictures first and
// the source tree's res/ after it, so a stale copy in the source never wins.
class ResourceFolders {
 public:
  ResourceFolders() = default;
  // One folder alone; implicit, so a plain path serves wherever folders are asked for.
  ResourceFolders(std::filesystem::path folder);
  ResourceFolders(std::initializer_list<std::filesystem::path> folders);
  explicit ResourceFolders(std::vector<std::filesystem::path> folders);

  const std::vector<std::filesystem::path>& all() const { return folders_; }
  bool empty() const { return folders_.empty(); }
  // The first folder: what the overlay writes into and names a missing file in.
  const std::filesystem::path& top() const;
  // Full path of a relative name in the first folder that has it, else in the top one.
  std::filesystem::path locate(const std::filesystem::path& relative) const;
  // Entry names of a folder in any of the folders, sorted, each once.
  std::vector<std::string> list(const std::filesystem::path& relative) const;

 private:
  std::vector<std::filesystem::path> folders_;
};

// The three folders the game sees. Names are relative to a folder; a name that
// would leave its folder ("..", absolute paths) is refused. Resources are read
// through their overlay; writes to them go to its top folder.
class Files {
 public:
  Files(ResourceFolders resources, std::filesystem::path documents, std::filesystem::path temporary);
  // One resource folder alone.
  Files(std::filesystem::path resource, std::filesystem::path documents, std::filesystem::path temporary);

  // The folder itself; for resources, the top folder of the overlay.
  const std::filesystem::path& folder(Folder folder) const;
  const ResourceFolders& resources() const { return resources_; }
  // Full path of name inside folder (for resources, where the overlay finds it), or
  // nothing when the name escapes the folder.
  std::optional<std::filesystem::path> pathFor(const std::string& name, Folder folder = Folder::Resource) const;

  bool exists(const std::string& name, Folder folder = Folder::Resource) const;
  std::optional<std::string> read(const std::string& name, Folder folder = Folder::Resource) const;
  bool write(const std::string& name, const std::string& content, Folder folder = Folder::Documents) const;
  bool remove(const std::string& name, Folder folder = Folder::Documents) const;
  bool createFolder(const std::string& name, Folder folder = Folder::Documents) const;
  // Entry names of a folder inside folder, sorted; empty when absent.
  std::vector<std::string> list(const std::string& name, Folder folder = Folder::Documents) const;

 private:
  // Full path of name inside the folder itself (no overlay lookup), for writes.
  std::optional<std::filesystem::path> placeFor(const std::string& name, Folder folder) const;

  ResourceFolders resources_;
  std::filesystem::path documents_;
  std::filesystem::path temporary_;
};

// Whole-file helpers on plain paths.
std::optional<std::string> readFile(const std::filesystem::path& path);
// Writes a temporary file beside the target, then renames it over the target.
bool writeFileAtomic(const std::filesystem::path& path, const std::string& content);

}  // namespace engine
