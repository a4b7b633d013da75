#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "catalogue/catalogue.hpp"
#include "catalogue/media_tools.hpp"
#include "catalogue/synthesiser.hpp"

namespace backend {

struct MediaReport {
  std::size_t written = 0;
  std::size_t skipped = 0;  // already present from an earlier run
  bool ok = true;
  std::string error;  // the first failure; nothing is started after it
};

// Writes every preview, cover and icon of the catalogue under `outputDir` at the paths
// of Catalogue::files(). Files already present are kept, so a second run only fills
// what the first one did not finish.
MediaReport synthesiseCatalogue(const Catalogue& catalogue, const std::filesystem::path& outputDir,
                                const MediaTools& tools = {}, const SynthOptions& synth = {});

}  // namespace backend
