/*
 * Judges rendered melodies by measured properties instead of stored samples: length, peak, RMS
 * level and silence at given places. Text goes through tune to become notes, synthesiseMelody
 * turns these into 16-bit samples, and peakOf and rmsOf measure the result. The sample counts
 * assume 22050 samples a second. The last test builds its own samples and checks the bytes wavFile
 * puts around them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "catalogue/synthesiser.hpp"

namespace backend {
namespace {

std::vector<Note> tune(const char* text) {
  MelodyParse parsed = parseMelody(text);
  // An ASSERT cannot be used in a function that returns a value, so a parse error is recorded and
  // the test goes on with whatever notes came back.
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.notes;
}

int peakOf(const std::vector<std::int16_t>& pcm) {
  int peak = 0;
  // Measured as int because the magnitude of -32768 does not fit in 16 bits.
  for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Covers the samples from `from` up to but not including `to`. The range must lie inside pcm and
// hold at least one sample, or the division is by zero.
double rmsOf(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(pcm[i]) * pcm[i];
  return std::sqrt(sum / double(to - from));
}

TEST(Synthesiser, PreviewLengthFitsTenToFifteenSeconds) {
  const int rate = 22050;
  struct Case {
    const char* name;
    const char* notes;
    double tempo;
    double minSeconds, maxSeconds;
  } cases[] = {
      // Four beats at 120 bpm (2 s) are played again until they fill 10 s.
      {"short tune repeats", "C4 D4 E4 F4", 120, 10.0, 12.5},
      // Twenty-four beats at 120 bpm end on their own at 12 s plus the release.
      {"tune ends on its own", "C4 D4 E4 F4 G4 A4 B4 C5 C5 B4 A4 G4 F4 E4 D4 C4 C4 D4 E4 F4 G4 A4 B4 C5", 120, 12.0,
       12.3},
      // Sixty-four beats (32 s) are cut at exactly 15 s.
      {"long tune is cut",
       "C4:2 D4:2 E4:2 F4:2 G4:2 A4:2 B4:2 C5:2 C4:2 D4:2 E4:2 F4:2 G4:2 A4:2 B4:2 C5:2 "
       "C4:2 D4:2 E4:2 F4:2 G4:2 A4:2 B4:2 C5:2 C4:2 D4:2 E4:2 F4:2 G4:2 A4:2 B4:2 C5:2",
       120, 15.0, 15.0},
  };
  for (const Case& c : cases) {
    auto pcm = synthesiseMelody(tune(c.notes), c.tempo);
    double seconds = double(pcm.size()) / rate;
    EXPECT_GE(seconds, c.minSeconds) << c.name;
    EXPECT_LE(seconds, c.maxSeconds) << c.name;
    EXPECT_LE(seconds, 15.0) << c.name;
    EXPECT_GE(seconds, 10.0) << c.name;
  }
}

TEST(Synthesiser, IsNormalisedWithoutClippingAndEndsSilent) {
  // Loud low notes overlapping their releases would clip without the normalisation.
  auto pcm = synthesiseMelody(tune("C2:0.1 C2:0.1 C2:0.1 G2:0.1 C3:4 E3:0.05 G3:0.05 C4:8"), 240);
  ASSERT_FALSE(pcm.empty());
  // The target peak is 0.89 of full scale: 0.89 * 32767 = 29162.6, rounded to 29163, with one step
  // of rounding allowed.
  EXPECT_NEAR(peakOf(pcm), std::lround(0.89 * 32767), 1);
  EXPECT_EQ(pcm.back(), 0);
}

TEST(Synthesiser, ACutTuneFadesOut) {
  // Sixty-four even strokes (16 s) keep the level steady up to the cut at 15 s.
  std::string strokes;
  for (int i = 0; i < 64; ++i) strokes += (i % 2 ? "E4:0.5 " : "C4:0.5 ");
  auto pcm = synthesiseMelody(tune(strokes.c_str()), 120);
  const std::size_t rate = 22050, n = pcm.size();
  ASSERT_EQ(n, 15 * rate);
  // Compares the second that ends one second before the end (13 s to 14 s) with the last tenth of
  // a second, 2205 samples.
  double before = rmsOf(pcm, n - 2 * rate, n - rate);
  double last = rmsOf(pcm, n - rate / 10, n);
  EXPECT_LT(last, before / 4);
  EXPECT_EQ(pcm.back(), 0);
}

TEST(Synthesiser, RestsAreSilentAndNotesSound) {
  const int rate = 22050;
  // Two beats of rest at 60 bpm, then a long note.
  auto pcm = synthesiseMelody(tune("R:2 A4:12"), 60);
  // Guards the ranges read below, which reach up to the fourth second.
  ASSERT_GE(pcm.size(), std::size_t(4 * rate));
  // The rest lasts 2 s, or 44100 samples; the check stops ten samples short to leave room for
  // rounding at the note's start.
  EXPECT_EQ(peakOf(std::vector<std::int16_t>(pcm.begin(), pcm.begin() + 2 * rate - 10)), 0);
  EXPECT_GT(rmsOf(pcm, 3 * rate, 4 * rate), 1000);
}

TEST(Synthesiser, NothingToPlayGivesNoSound) {
  EXPECT_TRUE(synthesiseMelody({}, 120).empty());
  // A tune of rests alone gives an empty result, not four beats of silent samples.
  EXPECT_TRUE(synthesiseMelody(tune("R:4"), 120).empty());
  EXPECT_TRUE(synthesiseMelody(tune("C4"), 0).empty());
}

TEST(Synthesiser, WavFileHasAPcmHeader) {
  std::vector<std::int16_t> pcm = {0, 1000, -1000, 32767};
  std::string wav = wavFile(pcm, 22050);
  ASSERT_EQ(wav.size(), 44u + 8u);
  auto u32 = [&](std::size_t at) {
    // Copied out byte by byte, so the offset needs no alignment. The value is read in the
    // machine's own byte order, which matches WAV's on little-endian machines.
    std::uint32_t v;
    std::memcpy(&v, wav.data() + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, wav.data() + at, 2);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 52 - 8 = 44.
  EXPECT_EQ(u32(4), 36u + 8u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);  // PCM
  EXPECT_EQ(u16(22), 1);  // mono
  EXPECT_EQ(u32(24), 22050u);
  // Bytes per second: 22050 mono samples of 2 bytes.
  EXPECT_EQ(u32(28), 44100u);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 8u);
  // Samples start at byte 44, so the second is at 46 and the third at 48.
  EXPECT_EQ(static_cast<std::int16_t>(u16(46)), 1000);
  EXPECT_EQ(static_cast<std::int16_t>(u16(48)), -1000);
}

}  // namespace
}  // namespace backend
