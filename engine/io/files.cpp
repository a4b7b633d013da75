#include "engine/io/files.hpp"

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

Files::Files(fs::path resource, fs::path documents, fs::path temporary)
    : resource_(std::move(resource)), documents_(std::move(documents)), temporary_(std::move(temporary)) {}

const fs::path& Files::folder(Folder folder) const {
  switch (folder) {
    case Folder::Documents:
      return documents_;
    case Folder::Temporary:
      return temporary_;
    case Folder::Resource:
      break;
  }
  return resource_;
}

std::optional<fs::path> Files::pathFor(const std::string& name, Folder which) const {
  const fs::path relative = fs::path(name).lexically_normal();
  if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  if (name.empty() || relative == ".") return folder(which);
  return folder(which) / relative;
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
  const auto path = pathFor(name, folder);
  return path && writeFileAtomic(*path, content);
}

bool Files::remove(const std::string& name, Folder folder) const {
  const auto path = pathFor(name, folder);
  if (!path || *path == this->folder(folder)) return false;
  std::error_code ec;
  return fs::remove_all(*path, ec) > 0 && !ec;
}

bool Files::createFolder(const std::string& name, Folder folder) const {
  const auto path = pathFor(name, folder);
  if (!path) return false;
  std::error_code ec;
  fs::create_directories(*path, ec);
  return !ec && fs::is_directory(*path, ec);
}

std::vector<std::string> Files::list(const std::string& name, Folder folder) const {
  std::vector<std::string> names;
  const auto path = pathFor(name, folder);
  std::error_code ec;
  if (!path || !fs::is_directory(*path, ec)) return names;
  for (const auto& entry : fs::directory_iterator(*path, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

bool writeFileAtomic(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  static std::mt19937_64 rng{std::random_device{}()};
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
