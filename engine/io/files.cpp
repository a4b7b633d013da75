/*
 * Turns plain names into paths in a stack of resource folders, a documents folder or a temporary
 * folder, and does the file work there. Each name is normalised first and refused when it would
 * climb out of its folder. Resource lookups search the stack in order, while writes, removals and
 * new folders go to its first folder. Failures come back as an empty optional, false or an empty
 * list. Reading and writing end in two free functions, which the JSON helpers use as well.
 */
#include "engine/io/files.hpp"

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

const fs::path kNoFolder;

// Name as a path inside its folder, or nothing when it would leave the folder.
std::optional<fs::path> relativeName(const std::string& name) {
  // Normalising first lets "a/../b" pass as "b", while "../b" keeps its ".." and is caught below.
  // The disk is not consulted, so a name may stand for something not yet made.
  const fs::path relative = fs::path(name).lexically_normal();
  if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  if (name.empty() || relative == ".") return fs::path();
  return relative;
}

// A relative name inside a folder; the empty name is the folder itself.
fs::path inside(const fs::path& folder, const fs::path& relative) {
  // Joining an empty path would add a trailing separator, and the result would no longer compare
  // equal to the folder, as Files::remove needs.
  return relative.empty() ? folder : folder / relative;
}

// Entry names of a folder in any of the folders, sorted, each once.
std::vector<std::string> listEntries(const std::vector<fs::path>& folders, const fs::path& relative) {
  std::vector<std::string> names;
  for (const auto& folder : folders) {
    const fs::path path = inside(folder, relative);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) continue;
    for (const auto& entry : fs::directory_iterator(path, ec)) names.push_back(entry.path().filename().string());
  }
  // unique drops equal neighbours only, hence the sort: folders holding {b, a} and {c, b} give a,
  // b, c.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

ResourceFolders::ResourceFolders(fs::path folder) : folders_{std::move(folder)} {}

ResourceFolders::ResourceFolders(std::initializer_list<fs::path> folders) : folders_(folders) {}

ResourceFolders::ResourceFolders(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

const fs::path& ResourceFolders::top() const { return folders_.empty() ? kNoFolder : folders_.front(); }

fs::path ResourceFolders::locate(const fs::path& relative) const {
  std::error_code ec;
  for (const auto& folder : folders_) {
    fs::path path = inside(folder, relative);
    if (fs::exists(path, ec)) return path;
  }
  // Nothing was found: the path in the first folder is returned all the same, so callers still
  // have to check that it exists.
  return inside(top(), relative);
}

std::vector<std::string> ResourceFolders::list(const fs::path& relative) const {
  return listEntries(folders_, relative);
}

Files::Files(ResourceFolders resources, fs::path documents, fs::path temporary)
    : resources_(std::move(resources)), documents_(std::move(documents)), temporary_(std::move(temporary)) {}

Files::Files(fs::path resource, fs::path documents, fs::path temporary)
    : Files(ResourceFolders(std::move(resource)), std::move(documents), std::move(temporary)) {}

const fs::path& Files::folder(Folder folder) const {
  switch (folder) {
    case Folder::Documents:
      return documents_;
    case Folder::Temporary:
      return temporary_;
    case Folder::Resource:
      break;
  }
  return resources_.top();
}

// Where an entry is made or changed: for resources this is the first folder, without the search
// that pathFor does.
std::optional<fs::path> Files::placeFor(const std::string& name, Folder which) const {
  const auto relative = relativeName(name);
  if (!relative) return std::nullopt;
  return inside(folder(which), *relative);
}

std::optional<fs::path> Files::pathFor(const std::string& name, Folder which) const {
  if (which != Folder::Resource) return placeFor(name, which);
  const auto relative = relativeName(name);
  if (!relative) return std::nullopt;
  return resources_.locate(*relative);
}

bool Files::exists(const std::string& name, Folder folder) const {
  const auto path = pathFor(name, folder);
  std::error_code ec;
  return path && fs::exists(*path, ec);
}

std::optional<std::string> Files::read(const std::string& name, Folder folder) const {
  const auto path = pathFor(name, folder);
  if (!path) return std::nullopt;
  return readFile(*path);
}

bool Files::write(const std::string& name, const std::string& content, Folder folder) const {
  const auto path = placeFor(name, folder);
  return path && writeFileAtomic(*path, content);
}

bool Files::remove(const std::string& name, Folder folder) const {
  const auto path = placeFor(name, folder);
  // An empty name, or one such as "a/..", yields the folder itself, which must not be wiped.
  if (!path || *path == this->folder(folder)) return false;
  std::error_code ec;
  // On an error remove_all returns the largest possible count, which is above 0, so ec has to be
  // asked as well. A missing entry counts 0 and gives false.
  return fs::remove_all(*path, ec) > 0 && !ec;
}

bool Files::createFolder(const std::string& name, Folder folder) const {
  const auto path = placeFor(name, folder);
  if (!path) return false;
  std::error_code ec;
  fs::create_directories(*path, ec);
  // create_directories returns false for a folder that was already there, so success is judged by
  // the folder's presence instead.
  return !ec && fs::is_directory(*path, ec);
}

std::vector<std::string> Files::list(const std::string& name, Folder folder) const {
  const auto relative = relativeName(name);
  if (!relative) return {};
  if (folder == Folder::Resource) return resources_.list(*relative);
  return listEntries({this->folder(folder)}, *relative);
}

std::optional<std::string> readFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // An empty file sets the fail bit on out, not on in, so it yields an empty text rather than
  // nothing.
  if (in.bad()) return std::nullopt;
  return out.str();
}

bool writeFileAtomic(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  static std::mt19937_64 rng{std::random_device{}()};
  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces the old file in one step. The process id and a random number keep writers apart.
  fs::path temp = path;
  temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(rng());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace engine
