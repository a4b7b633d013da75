/*
 * Exercises the melody notation at two levels: single pitch names through pitchFromName, then
 * whole tunes through parseMelody and totalBeats. The table tests print the input with a failure,
 * so a broken row names itself.
 */
#include <gtest/gtest.h>

#include "catalogue/melody.hpp"

namespace backend {
namespace {

TEST(PitchName, ReadsNamesAccidentalsAndOctaves) {
  struct Case {
    const char* name;
    // Semitones counted with C4 at 60 and twelve to an octave: C-1 is 60 - 5 * 12 = 0 and G9 is 60
    // + 5 * 12 + 7 = 127. The octave number changes at C, so Cb4 equals B3, not B4.
    int pitch;
  } cases[] = {{"C4", 60}, {"A4", 69},  {"C#4", 61}, {"Db4", 61}, {"Bb3", 58},
               {"B3", 59}, {"Cb4", 59}, {"E#4", 65}, {"G9", 127}, {"C-1", 0}};
  for (const Case& c : cases) {
    auto pitch = pitchFromName(c.name);
    ASSERT_TRUE(pitch.has_value()) << c.name;
    EXPECT_EQ(*pitch, c.pitch) << c.name;
  }
}

TEST(PitchName, RefusesMalformedNames) {
  // C10 is well formed but would be 60 + 6 * 12 = 132, above 127.
  for (const char* name : {"", "C", "H4", "C#", "Cx4", "C4.5", "C10", "4C", "C 4", "c#4x"})
    EXPECT_FALSE(pitchFromName(name).has_value()) << name;
}

TEST(Melody, ParsesTokensDurationsRestsAndBars) {
  MelodyParse parsed = parseMelody("  C4 | D#4:0.5  R:1.5\nBb3:1/3 |  G4:2 ");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // Bars, repeated spaces and the line break yield no notes of their own.
  ASSERT_EQ(parsed.notes.size(), 5u);
  EXPECT_EQ(parsed.notes[0].pitch, 60);
  EXPECT_DOUBLE_EQ(parsed.notes[0].beats, 1.0);
  EXPECT_EQ(parsed.notes[1].pitch, 63);
  EXPECT_DOUBLE_EQ(parsed.notes[1].beats, 0.5);
  EXPECT_EQ(parsed.notes[2].pitch, Note::kRest);
  EXPECT_DOUBLE_EQ(parsed.notes[2].beats, 1.5);
  EXPECT_EQ(parsed.notes[3].pitch, 58);
  EXPECT_DOUBLE_EQ(parsed.notes[3].beats, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(totalBeats(parsed.notes), 1 + 0.5 + 1.5 + 1.0 / 3.0 + 2);
}

TEST(Melody, ReportsTheBadToken) {
  struct Case {
    const char* text;
    const char* token;
  } cases[] = {
      {"C4 C4:0", "C4:0"}, {"C4:-1", "C4:-1"},   {"C4:abc", "C4:abc"},     {"C4:1/0", "C4:1/0"},
      {"C4:", "C4:"},      {"C4:17", "C4:17"},   {"X4 C4", "X4"},          {"C1", "C1"},
      {"C4 C8", "C8"},     {"C4:nan", "C4:nan"}, {"C4:1e400", "C4:1e400"},
  };
  for (const Case& c : cases) {
    MelodyParse parsed = parseMelody(c.text);
    EXPECT_FALSE(parsed.ok()) << c.text;
    // The message has to quote the whole token, duration included.
    EXPECT_NE(parsed.error.find(c.token), std::string::npos) << c.text << " -> " << parsed.error;
  }
}

}  // namespace
}  // namespace backend
