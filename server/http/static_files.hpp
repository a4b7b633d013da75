#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "http/connection_loop.hpp"

namespace backend {

// Serves the files of a folder below a URL prefix ("/files"); paths that would leave the
// folder are refused.
class StaticFiles {
 public:
  StaticFiles(std::string prefix, std::filesystem::path folder)
      : prefix_(std::move(prefix)), folder_(std::move(folder)) {}
  // The answer when `path` (decoded) is below the prefix, else none.
  std::optional<Response> serve(const std::string& method, const std::string& path) const;

 private:
  std::string prefix_;
  std::filesystem::path folder_;
};

}  // namespace backend
