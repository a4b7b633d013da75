#include "catalogue/catalogue_media.hpp"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <utility>

#include "catalogue/artwork.hpp"

namespace backend {

namespace {

MediaJob startFile(const CatalogueFile& file, const std::filesystem::path& outputDir, const MediaTools& tools,
                   const SynthOptions& synth) {
  const std::filesystem::path target = outputDir / file.path;
  switch (file.kind) {
    case FileKind::Preview:
      return MediaJob::encodeMp3(synthesiseMelody(file.song->notes, file.song->tempo, synth), synth.sampleRate, target,
                                 tools);
    case FileKind::Cover: {
      std::size_t index = static_cast<std::size_t>(file.song - file.category->songs.data());
      return MediaJob::rasteriseSvg(coverSvg(*file.category, index), kCoverSize, kCoverSize, target, tools);
    }
    case FileKind::Icon:
      break;
  }
  int size = file.tablet ? kTabletIconSize : kIconSize;
  return MediaJob::rasteriseSvg(iconSvg(*file.category), size, size, target, tools);
}

std::filesystem::path stampPath(const std::filesystem::path& outputDir, const CatalogueFile& file) {
  return outputDir / (file.path + ".stamp");
}

// Files are only ever renamed into place whole, so one that is there is complete; a
// stamped one must also have been made from the same things.
bool present(const std::filesystem::path& outputDir, const CatalogueFile& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(outputDir / file.path, ec)) return false;
  if (file.stamp.empty()) return true;
  std::ifstream stamp(stampPath(outputDir, file), std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(stamp), std::istreambuf_iterator<char>()};
  return text == file.stamp;
}

}  // namespace

MediaReport synthesiseCatalogue(const Catalogue& catalogue, const std::filesystem::path& outputDir,
                                const MediaTools& tools, const SynthOptions& synth) {
  MediaReport report;
  // The encoders run as separate processes, a few at a time; this thread only
  // synthesises and waits, oldest first.
  std::deque<std::pair<MediaJob, const CatalogueFile*>> running;
  const std::size_t limit = static_cast<std::size_t>(std::max(1, tools.parallelJobs));
  auto finishOldest = [&] {
    MediaOutcome outcome = running.front().first.finish();
    const CatalogueFile& file = *running.front().second;
    running.pop_front();
    if (outcome.ok && !file.stamp.empty()) outcome = writeFileAtomically(stampPath(outputDir, file), file.stamp);
    if (outcome.ok) {
      ++report.written;
    } else if (report.ok) {
      report.ok = false;
      report.error = outcome.error;
    }
  };
  const std::vector<CatalogueFile> files = catalogue.files();
  for (const CatalogueFile& file : files) {
    if (!report.ok) break;
    if (present(outputDir, file)) {
      ++report.skipped;
      continue;
    }
    if (running.size() >= limit) finishOldest();
    if (!report.ok) break;
    running.emplace_back(startFile(file, outputDir, tools, synth), &file);
  }
  // Jobs already started still finish (or clean up) before the step reports.
  while (!running.empty()) finishOldest();
  return report;
}

}  // namespace backend
