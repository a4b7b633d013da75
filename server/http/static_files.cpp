/*
 * Maps GET and HEAD requests below a URL prefix onto files in one folder. A path outside the
 * prefix, or another method, gives nullopt; a path below it that names no readable regular file
 * gives a JSON 404. The rest of the path is checked segment by segment before the disk is touched,
 * then the file is read whole into the reply.
 */
#include "http/static_files.hpp"

#include <fstream>
#include <sstream>

namespace backend {
namespace {

const char* contentTypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".mp3") return "audio/mpeg";
  if (extension == ".ogg") return "audio/ogg";
  if (extension == ".wav") return "audio/wav";
  if (extension == ".png") return "image/png";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".json") return "application/json";
  if (extension == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

Response notFound() {
  Response response;
  response.status = 404;
  response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  response.body = R"({"code":101,"error":"file not found"})";
  return response;
}

}  // namespace

std::optional<Response> StaticFiles::serve(const std::string& method, const std::string& path) const {
  // The slash belongs to the comparison: with prefix "/files", the path "/filesystem" is not
  // taken.
  if (path.rfind(prefix_ + "/", 0) != 0) return std::nullopt;
  if (method != "GET" && method != "HEAD") return std::nullopt;
  const std::string relative = path.substr(prefix_.size() + 1);
  std::filesystem::path file = folder_;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string segment = relative.substr(start, end - start);
    if (segment == ".." || segment == "." || segment.find('\0') != std::string::npos) return notFound();
    // Empty segments are skipped, so "a//b.mp3" and "a/b.mp3/" both name a/b.mp3.
    if (!segment.empty()) file /= segment;
    start = end + 1;
  }
  std::error_code ec;
  // The error_code overload keeps a disk error from throwing; such an error, like a directory,
  // ends as a 404.
  if (!std::filesystem::is_regular_file(file, ec)) return notFound();
  std::ifstream in(file, std::ios::binary);
  if (!in) return notFound();
  std::ostringstream content;
  // Inserting an empty file sets failbit on the stream, but str() still gives the empty body
  // wanted.
  content << in.rdbuf();
  Response response;
  response.headers.emplace_back("Content-Type", contentTypeOf(file));
  response.body = content.str();
  response.headOnly = method == "HEAD";
  return response;
}

}  // namespace backend
