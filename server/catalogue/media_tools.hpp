#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace backend {

// The outside programs the media step runs; names are looked up on PATH.
struct MediaTools {
  std::string lame = "lame";
  std::string rsvgConvert = "rsvg-convert";
  int mp3Kbps = 64;
  // How many of those programs may run at once.
  int parallelJobs = 4;
};

struct MediaOutcome {
  bool ok = true;
  std::string error;
  static MediaOutcome failure(std::string message) { return {false, std::move(message)}; }
};

// One file being made by an outside program. Its temporary files live beside the
// target; finish() waits for the program and renames the result into place, and
// nothing is left behind (at the target or beside it) when the program fails.
class MediaJob {
 public:
  static MediaJob encodeMp3(const std::vector<std::int16_t>& samples, int sampleRate,
                            const std::filesystem::path& target, const MediaTools& tools);
  static MediaJob rasteriseSvg(const std::string& svg, int width, int height, const std::filesystem::path& target,
                               const MediaTools& tools);

  MediaJob(MediaJob&&) noexcept;
  MediaJob& operator=(MediaJob&&) noexcept;
  ~MediaJob();  // waits for a program still running

  MediaOutcome finish();

 private:
  struct State;
  explicit MediaJob(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Writes `bytes` to a temporary file beside `target`, then renames it into place.
MediaOutcome writeFileAtomically(const std::filesystem::path& target, const std::string& bytes);

// Mono 16-bit samples to an MP3 file at `target`.
MediaOutcome encodeMp3(const std::vector<std::int16_t>& samples, int sampleRate, const std::filesystem::path& target,
                       const MediaTools& tools);

// An SVG text to a PNG of the given size at `target`.
MediaOutcome rasteriseSvg(const std::string& svg, int width, int height, const std::filesystem::path& target,
                          const MediaTools& tools);

}  // namespace backend
