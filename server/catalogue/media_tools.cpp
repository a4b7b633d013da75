/*
 * Turns sound samples and SVG text into finished media files by running outside encoders on
 * temporary files. A job writes its input beside the target, starts the tool on it and returns at
 * once, so a caller can have several running; finish() waits for the tool and renames the output
 * into place. Errors on the way are stored as the job's outcome and surface at finish(). The free
 * functions start a job and finish it in one call, while writeFileAtomically() takes the same
 * write-then-rename path without a tool.
 */
#include "catalogue/media_tools.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>

#include "catalogue/program_runner.hpp"
#include "catalogue/synthesiser.hpp"

namespace backend {

namespace {

// A name beside the target that no other writer (thread or process) uses.
// The name is absolute, so no tool can take it for one of its options.
std::filesystem::path temporaryBeside(const std::filesystem::path& target, const std::string& extension) {
  // Shared by the threads of the process, so two jobs for one target still get different names;
  // the process id separates processes. For /a/x.mp3, process 42, first call and ".wav" the result
  // is /a/.x.mp3.tmp-42-0.wav. Keeping the target's folder lets the later rename stay within one
  // directory.
  static std::atomic<unsigned> counter{0};
  std::string name(1, '.');
  name += target.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  name += extension;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(target, ec).parent_path();
  return (ec ? target.parent_path() : folder) / name;
}

// Removes its file when it goes out of scope, unless the file was handed on.
struct TemporaryFile {
  std::filesystem::path path;
  TemporaryFile() = default;
  explicit TemporaryFile(std::filesystem::path p) : path(std::move(p)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    // The error_code overload keeps the destructor from throwing when the file was not created or
    // is already gone.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
  }
};

MediaOutcome writeWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return MediaOutcome::failure("cannot create " + path.string());
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show up only here; the stream is therefore
  // tested after the close.
  file.close();
  if (!file) return MediaOutcome::failure("cannot write " + path.string());
  return {};
}

MediaOutcome ensureParent(const std::filesystem::path& target) {
  std::error_code ec;
  // A bare file name has an empty parent, meaning the current directory, and needs nothing
  // created. A folder that already exists is no error.
  if (!target.parent_path().empty()) std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return MediaOutcome::failure("cannot create " + target.parent_path().string() + ": " + ec.message());
  return {};
}

// Moves a finished file into place; a missing or empty result counts as a failure.
MediaOutcome publish(TemporaryFile& produced, const std::filesystem::path& target, const std::string& tool) {
  std::error_code ec;
  auto size = std::filesystem::file_size(produced.path, ec);
  if (ec || size == 0) return MediaOutcome::failure(tool + " produced no output for " + target.string());
  std::filesystem::rename(produced.path, target, ec);
  if (ec) return MediaOutcome::failure("cannot rename into " + target.string() + ": " + ec.message());
  // The file now belongs to the target name, so the destructor has nothing left to remove.
  produced.path.clear();
  return {};
}

}  // namespace

// Once start() has returned, either `program` or `outcome` is set, and finish() relies on that.
// Destroying the state removes the input file, and the output too unless publish() handed it on.
struct MediaJob::State {
  std::filesystem::path target;
  std::string what;  // "MP3 encoding of x.mp3", for the error text
  std::string tool;
  TemporaryFile input, output;
  std::optional<RunningProgram> program;
  std::optional<MediaOutcome> outcome;  // set once known

  // Writes the input, then starts the tool on it; a failure is kept as the outcome.
  using Arguments = std::function<std::vector<std::string>(const std::string& in, const std::string& out)>;
  void start(const std::string& inputBytes, const std::string& extension, const std::string& outputExtension,
             const Arguments& arguments) {
    if (auto made = ensureParent(target); !made.ok) {
      outcome = made;
      return;
    }
    // The path is recorded before the write, so a half-written input is removed along with the
    // state.
    input.path = temporaryBeside(target, extension);
    if (auto written = writeWhole(input.path, inputBytes); !written.ok) {
      outcome = written;
      return;
    }
    // Just a name at this point: the tool creates the file. What a failing tool leaves there is
    // deleted with the state and does not reach the target.
    output.path = temporaryBeside(target, outputExtension);
    std::vector<std::string> argv = arguments(input.path.string(), output.path.string());
    tool = argv.empty() ? std::string() : argv[0];
    std::string error;
    program = startProgram(argv, error);
    if (!program) outcome = MediaOutcome::failure(what + " failed: " + error);
  }
};

MediaJob::MediaJob(std::unique_ptr<State> state) : state_(std::move(state)) {}
// A moved-from job holds no state, so its destructor does not wait.
MediaJob::MediaJob(MediaJob&&) noexcept = default;
MediaJob& MediaJob::operator=(MediaJob&& other) noexcept {
  if (this != &other) {
    // The old job has to be waited for before its state is replaced; otherwise its temporary files
    // would vanish under a running program and the child would stay unreaped. Its outcome is
    // dropped.
    if (state_) finish();
    state_ = std::move(other.state_);
  }
  return *this;
}
MediaJob::~MediaJob() {
  if (state_) finish();
}

MediaJob MediaJob::encodeMp3(const std::vector<std::int16_t>& samples, int sampleRate,
                             const std::filesystem::path& target, const MediaTools& tools) {
  auto state = std::make_unique<State>();
  state->target = target;
  state->what = "MP3 encoding of " + target.filename().string();
  if (samples.empty()) {
    // The outcome is set without starting a tool, so the caller learns of it from finish() like
    // other failures.
    state->outcome = MediaOutcome::failure("no sound to encode for " + target.string());
  } else {
    // No tags: the file must not carry the title or artist a question asks for.
    state->start(wavFile(samples, sampleRate), ".wav", ".mp3", [&](const std::string& in, const std::string& out) {
      // "-m m" asks for mono, matching the single channel wavFile() writes. The first element also
      // names the tool in publish()'s error text.
      return std::vector<std::string>{tools.lame, "--quiet", "-m", "m", "-b", std::to_string(tools.mp3Kbps), in, out};
    });
  }
  return MediaJob(std::move(state));
}

MediaJob MediaJob::rasteriseSvg(const std::string& svg, int width, int height, const std::filesystem::path& target,
                                const MediaTools& tools) {
  auto state = std::make_unique<State>();
  state->target = target;
  state->what = "drawing " + target.filename().string();
  state->start(svg, ".svg", ".png", [&](const std::string& in, const std::string& out) {
    return std::vector<std::string>{
        tools.rsvgConvert,      "--format", "png", "--width", std::to_string(width), "--height",
        std::to_string(height), "--output", out,   in};
  });
  return MediaJob(std::move(state));
}

MediaOutcome MediaJob::finish() {
  if (!state_) return MediaOutcome::failure("the job was finished already");
  State& state = *state_;
  if (!state.outcome) {
    // No outcome yet means start() succeeded, so `program` holds a value here.
    ProgramRun run = finishProgram(*state.program);
    state.program.reset();
    state.outcome = run.ok ? publish(state.output, state.target, state.tool)
                           : MediaOutcome::failure(state.what + " failed: " + run.error);
  }
  // Copied out first, because the reset below destroys the state that holds it. With the state
  // gone, a second finish() reports a failure and the destructor has nothing to wait for.
  MediaOutcome outcome = *state.outcome;
  state_.reset();  // removes whatever temporary file is left
  return outcome;
}

// Readers of `target` see the old file or the complete new one. Empty `bytes` give a failure,
// since publish() rejects a file of size zero.
MediaOutcome writeFileAtomically(const std::filesystem::path& target, const std::string& bytes) {
  if (auto made = ensureParent(target); !made.ok) return made;
  TemporaryFile temporary(temporaryBeside(target, ""));
  if (auto written = writeWhole(temporary.path, bytes); !written.ok) return written;
  return publish(temporary, target, "writing");
}

MediaOutcome encodeMp3(const std::vector<std::int16_t>& samples, int sampleRate, const std::filesystem::path& target,
                       const MediaTools& tools) {
  return MediaJob::encodeMp3(samples, sampleRate, target, tools).finish();
}

MediaOutcome rasteriseSvg(const std::string& svg, int width, int height, const std::filesystem::path& target,
                          const MediaTools& tools) {
  return MediaJob::rasteriseSvg(svg, width, height, target, tools).finish();
}

}  // namespace backend
