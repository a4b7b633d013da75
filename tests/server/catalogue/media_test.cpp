/*
 * Runs the media pipeline with real programs: melodies become samples and then MP3 files, SVG
 * drawings become PNG files, and a whole catalogue is written to a temporary folder. Results are
 * judged from the bytes on disk, by small readers for MP3 frame headers and the PNG header.
 * Failures are provoked by replacing a tool's name in MediaTools with a program that fails, does
 * nothing or does not exist, after which the folder is listed for leftovers. The tests therefore
 * need the default encoder and rasteriser installed, as well as the usual test, true and false
 * commands.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "catalogue/artwork.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_media.hpp"
#include "catalogue/media_tools.hpp"
#include "catalogue/program_runner.hpp"
#include "catalogue/synthesiser.hpp"
#include "test_folder.hpp"

namespace backend {
namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as empty, which
// scanMp3 reports as not contiguous and pngSize as 0 by 0.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Returns relative paths of regular files only, so empty subfolders do not count as leftovers.
// Sorting is needed because the iteration order is unspecified.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Rate and samples per frame are those of the last frame read, while mono turns false at the first
// frame that is not. The other fields describe the whole file only if contiguous is true, since a
// scan that stops early leaves it false.
struct Mp3Scan {
  int frames = 0;
  int sampleRate = 0;
  bool mono = true;
  bool contiguous = false;  // frames run from the first byte to the last
  std::size_t samplesPerFrame = 0;
};

// Walks the MPEG audio frames of a file that holds nothing else.
Mp3Scan scanMp3(const std::string& bytes) {
  // Bit rates in kbit/s for header indices 1 to 14, hence the - 1 in the lookup. Indices 0 and 15
  // are turned away before it.
  static const int mpeg1Rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int mpeg2Rates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  // Rows are MPEG-1, MPEG-2 and MPEG-2.5, matching the row computed from the version bits; columns
  // follow the header's rate index.
  static const int sampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  Mp3Scan scan;
  std::size_t at = 0;
  // A header takes four bytes. One to three stray bytes at the end stop the loop with the position
  // short of the file size, so the file does not count as contiguous.
  while (at + 4 <= bytes.size()) {
    // char may be signed, in which case 0xff would read as -1 and the comparisons with the header
    // bits would fail.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    // A frame starts with eleven set bits. If the previous length was wrong or other data lies in
    // between, the scan stops here.
    if (b(0) != 0xff || (b(1) & 0xe0) != 0xe0) return scan;
    int version = (b(1) >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = (b(1) >> 1) & 3;    // 1 layer III
    int rateIndex = b(2) >> 4;
    int srIndex = (b(2) >> 2) & 3;
    int padding = (b(2) >> 1) & 1;
    // Besides refusing other layers and reserved values, this keeps the table indices in range and
    // the sample rate, used as a divisor below, above zero.
    if (layer != 1 || version == 1 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) return scan;
    int row = version == 3 ? 0 : version == 2 ? 1 : 2;
    int kbps = version == 3 ? mpeg1Rates[rateIndex - 1] : mpeg2Rates[rateIndex - 1];
    scan.sampleRate = sampleRates[row][srIndex];
    scan.samplesPerFrame = version == 3 ? 1152 : 576;
    scan.mono = scan.mono && (b(3) >> 6) == 3;
    // Bytes per frame are samples / 8 * bit rate / sample rate, rounded down, plus one padding
    // byte if flagged. With 576 samples, 64 kbit/s and 22050 Hz that is 72000 * 64 / 22050 = 208,
    // or 209 with padding.
    std::size_t length = (version == 3 ? 144000 : 72000) * static_cast<std::size_t>(kbps) / scan.sampleRate + padding;
    at += length;
    ++scan.frames;
  }
  // A cut-off last frame puts the position past the end, so equality catches it as well as
  // trailing bytes.
  scan.contiguous = at == bytes.size() && scan.frames > 0;
  return scan;
}

// The size stands in the first chunk, after the 8-byte signature and the chunk's 4-byte length and
// 4-byte type: width at 16, height at 20. That is why 24 bytes are needed. Anything else yields 0
// by 0, which matches no expected size.
std::pair<int, int> pngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  // Reads a big-endian number. The casts stop bytes of 0x80 and above from being sign-extended and
  // spoiling the bits combined with them.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

std::vector<Note> tune(const char* text) { return parseMelody(text).notes; }

TEST(ProgramRunner, PassesArgumentsWithoutAShellAndReportsTheOutcome) {
  // "test" compares its words literally; a shell would have split at ';' and expanded '$'.
  EXPECT_TRUE(runProgram({"test", "a;b $HOME", "=", "a;b $HOME"}).ok);
  // The false command starts normally and exits with 1, so this is the case of a program that ran
  // and failed, as opposed to the next one, which cannot be started.
  ProgramRun failed = runProgram({"false"});
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error.find("status 1"), std::string::npos) << failed.error;
  ProgramRun missing = runProgram({"vantrel-no-such-program"});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("vantrel-no-such-program"), std::string::npos) << missing.error;
  EXPECT_FALSE(runProgram({}).ok);
}

TEST(Mp3Encoding, WritesAMonoMp3OfThePreviewLength) {
  TestFolder folder;
  auto pcm = synthesiseMelody(tune("C4 E4 G4 C5 G4 E4 C4:2"), 120);
  // The divisor must be the rate the samples were made at, and the same rate is handed to the
  // encoder below.
  const double seconds = double(pcm.size()) / 22050;
  ASSERT_GE(seconds, 10.0);
  // The subfolder is not created here, so the encoding step has to do it.
  const auto target = folder.path() / "previews" / "tune.mp3";
  MediaOutcome outcome = encodeMp3(pcm, 22050, target, MediaTools{});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  Mp3Scan scan = scanMp3(readFile(target));
  EXPECT_TRUE(scan.contiguous);
  EXPECT_EQ(scan.sampleRate, 22050);
  EXPECT_TRUE(scan.mono);
  // Less the header frame and the encoder's padding, the frames hold the preview.
  double encoded = double(scan.frames - 1) * double(scan.samplesPerFrame) / scan.sampleRate;
  // A frame of 576 samples at 22050 Hz lasts about 26 ms, so the tolerance allows a difference of
  // just under four frames.
  EXPECT_NEAR(encoded, seconds, 0.1);
  // Also shows that no intermediate file stays beside the result.
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"previews/tune.mp3"});
}

TEST(Mp3Encoding, AFailingOrMissingEncoderIsReportedAndLeavesNothing) {
  auto pcm = synthesiseMelody(tune("C4 D4 E4"), 120);
  // Covers three outcomes: the program cannot start, it exits with an error, or it reports success
  // without writing a file. The last shows that a zero exit status alone is not accepted.
  struct Case {
    const char* program;
    const char* reason;
  } cases[] = {{"vantrel-no-such-encoder", "cannot start vantrel-no-such-encoder"},
               {"false", "false exited with status 1"},
               {"true", "no output"}};
  for (const Case& c : cases) {
    TestFolder folder;
    MediaTools tools;
    tools.lame = c.program;
    MediaOutcome outcome = encodeMp3(pcm, 22050, folder.path() / "tune.mp3", tools);
    EXPECT_FALSE(outcome.ok) << c.program;
    EXPECT_NE(outcome.error.find(c.reason), std::string::npos) << outcome.error;
    EXPECT_TRUE(namesIn(folder.path()).empty()) << c.program;
  }
  TestFolder folder;
  // The default encoder is used here, so it is the empty sample list that must be refused.
  EXPECT_FALSE(encodeMp3({}, 22050, folder.path() / "silence.mp3", MediaTools{}).ok);
}

// Gives each test its own parsed category, which it may change freely. The record has the 15 songs
// the parser demands and must stay valid, because the result is dereferenced directly.
class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Value record = {{"label", "art"}, {"title", "Art"},      {"countries", {"all"}},   {"free", true},
                    {"icon", "note"}, {"colour", "#2a9d8f"}, {"songs", Value::array()}};
    for (int i = 0; i < 15; ++i)
      record["songs"].push_back(
          {{"title", std::string("T").append(std::to_string(i))}, {"artist", "A"}, {"notes", "C4 D4"}});
    std::vector<std::string> errors;
    category = *parseCategory(record.dump(), "art.json", errors);
  }
  Category category;
};

TEST_F(ArtTest, EveryMotifRasterisesAtTheAskedSizes) {
  TestFolder folder;
  for (const char* motif :
       {"note", "notes", "star", "bell", "crown", "globe", "clover", "guitar", "tower", "swirl", "candle", "balloon"}) {
    // Sets the motif on the parsed category, so one category serves for all the drawings without
    // parsing a record for each.
    category.icon = motif;
    auto icon = folder.path() / (std::string(motif) + "_icon.png");
    auto cover = folder.path() / (std::string(motif) + "_cover.png");
    MediaOutcome drawnIcon = rasteriseSvg(iconSvg(category), kIconSize, kIconSize, icon, MediaTools{});
    ASSERT_TRUE(drawnIcon.ok) << drawnIcon.error;
    MediaOutcome drawnCover = rasteriseSvg(coverSvg(category, 3), kCoverSize, kCoverSize, cover, MediaTools{});
    ASSERT_TRUE(drawnCover.ok) << drawnCover.error;
    EXPECT_EQ(pngSize(readFile(icon)), std::make_pair(kIconSize, kIconSize)) << motif;
    EXPECT_EQ(pngSize(readFile(cover)), std::make_pair(kCoverSize, kCoverSize)) << motif;
  }
  // The category is the same on both sides, so the difference comes from the song's index alone.
  EXPECT_NE(coverSvg(category, 0), coverSvg(category, 1));
}

TEST_F(ArtTest, RefusedSvgIsReportedAndLeavesNothing) {
  TestFolder folder;
  // Unfinished markup makes the converter itself exit with an error, a different path from a
  // converter that cannot be started.
  MediaOutcome outcome = rasteriseSvg("<svg", 10, 10, folder.path() / "bad.png", MediaTools{});
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("rsvg-convert exited"), std::string::npos) << outcome.error;
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

// Loads a one-category catalogue from its own data folder and writes to a separate output folder,
// so a listing of the output shows nothing but what the run produced.
class CatalogueMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Value record = {{"label", "tiny"}, {"title", "Tiny"},     {"countries", {"all"}},   {"free", true},
                    {"icon", "bell"},  {"colour", "#e76f51"}, {"songs", Value::array()}};
    for (int i = 0; i < 15; ++i)
      record["songs"].push_back(
          {{"title", std::string("Song ").append(std::to_string(i))}, {"artist", "Someone"}, {"notes", "C4 E4 G4 C5"}});
    data.write("tiny.json", record.dump());
    CatalogueLoad load = loadCatalogue(data.path());
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on an empty
    // catalogue.
    ASSERT_TRUE(load.catalogue) << load.errors.front();
    catalogue = std::move(*load.catalogue);
    // Short sounds keep the test fast; the length rule has its own tests.
    synth.minSeconds = 0.5;
    synth.maxSeconds = 1;
  }
  TestFolder data, output;
  Catalogue catalogue;
  SynthOptions synth;
};

TEST_F(CatalogueMediaTest, SecondRunSkipsWhatIsPresentAndFillsWhatIsMissing) {
  const std::size_t total = catalogue.files().size();
  ASSERT_EQ(total, 15u * 2 + 2);
  MediaReport first = synthesiseCatalogue(catalogue, output.path(), MediaTools{}, synth);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.written, total);
  EXPECT_EQ(first.skipped, 0u);

  std::vector<std::string> expected;
  // A file with a stamp is accompanied by a second one named after it plus ".stamp". These are on
  // disk but are not included in the written count.
  for (const CatalogueFile& file : catalogue.files()) {
    expected.push_back(file.path);
    if (!file.stamp.empty()) expected.push_back(file.path + ".stamp");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(output.path()), expected);

  const auto kept = output.path() / catalogue.files()[2].path;
  // Overwrites one output with text that no tool would produce. If it survives the second run, the
  // file was skipped because it exists, without a look at its content.
  std::ofstream(kept, std::ios::binary | std::ios::trunc) << "kept";
  const auto removed = output.path() / catalogue.files()[3].path;
  std::filesystem::remove(removed);

  MediaReport second = synthesiseCatalogue(catalogue, output.path(), MediaTools{}, synth);
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.written, 1u);
  EXPECT_EQ(second.skipped, total - 1);
  EXPECT_EQ(readFile(kept), "kept");
  EXPECT_TRUE(std::filesystem::exists(removed));
}

TEST_F(CatalogueMediaTest, ANewColourRedrawsTheArtAndKeepsTheSound) {
  ASSERT_TRUE(synthesiseCatalogue(catalogue, output.path(), MediaTools{}, synth).ok);
  const auto icon = output.path() / iconPath(catalogue.categories()[0], false);
  // Must be read before the second run, which redraws the icon at the same path.
  const std::string before = readFile(icon);

  // Starts from the stored record and changes the colour alone, so whatever is written again
  // depends on the colour.
  Value record = Value::parse(readFile(data.path() / "tiny.json"));
  record["colour"] = "#264653";
  data.write("tiny.json", record.dump());
  CatalogueLoad recoloured = loadCatalogue(data.path());
  ASSERT_TRUE(recoloured.catalogue);
  MediaReport report = synthesiseCatalogue(*recoloured.catalogue, output.path(), MediaTools{}, synth);
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_EQ(report.written, 2u + 15u);  // both icons, in place, and every cover, under new names
  EXPECT_EQ(report.skipped, 15u);       // the previews
  EXPECT_NE(readFile(icon), before);
}

TEST_F(CatalogueMediaTest, AMissingToolStopsTheRunWithItsError) {
  MediaTools tools;
  tools.rsvgConvert = "vantrel-no-such-rasteriser";
  // With a single job the first icon fails before anything else is started. More jobs could finish
  // a preview in the meantime and make the expected count of 0 uncertain.
  tools.parallelJobs = 1;
  MediaReport report = synthesiseCatalogue(catalogue, output.path(), tools, synth);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.error.find("vantrel-no-such-rasteriser"), std::string::npos) << report.error;
  EXPECT_EQ(report.written, 0u);  // the icons come first
  EXPECT_TRUE(namesIn(output.path()).empty());
}

TEST_F(CatalogueMediaTest, JobsAlreadyRunningFinishCleanlyAfterAFailure) {
  MediaTools tools;
  // Only sound fails here, so icons and covers can still succeed alongside it. How many do depends
  // on timing, which is why the count is compared with the files found and not with a fixed
  // number.
  tools.lame = "false";
  tools.parallelJobs = 3;
  MediaReport report = synthesiseCatalogue(catalogue, output.path(), tools, synth);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.error.find("false exited with status 1"), std::string::npos) << report.error;
  // Whatever was written is complete; no temporary file and no preview is left.
  std::size_t made = 0;
  for (const std::string& name : namesIn(output.path())) {
    // A name with a leading dot inside a subfolder would be a temporary file left behind.
    EXPECT_EQ(name.find("/."), std::string::npos) << name;
    EXPECT_EQ(name.rfind("previews/", 0), std::string::npos) << name;
    // Stamp files are left out because the report counts media files only.
    if (name.find(".stamp") == std::string::npos) ++made;
  }
  EXPECT_EQ(report.written, made);
}

}  // namespace
}  // namespace backend
