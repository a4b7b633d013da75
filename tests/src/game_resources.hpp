#pragma once

#include <filesystem>
#include <vector>

#include "engine/io/files.hpp"

namespace vantrel::testing {

// The game's resources as its build reads them: the pictures rasterised from art/
// into the build folder over the source tree's res/.
inline const engine::ResourceFolders& gameResources() {
  static const engine::ResourceFolders folders{VANTREL_ART_DIR, VANTREL_SOURCE_DIR "/res"};
  return folders;
}

// A test's own folder over the game's resources: what the test writes there wins.
inline engine::ResourceFolders gameResourcesUnder(const std::filesystem::path& scratch) {
  std::vector<std::filesystem::path> folders{scratch};
  for (const auto& f : gameResources().all()) folders.push_back(f);
  return engine::ResourceFolders(std::move(folders));
}

}  // namespace vantrel::testing
