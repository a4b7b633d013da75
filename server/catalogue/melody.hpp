#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// One note of a tune: a MIDI pitch (or a rest) held for a number of beats.
struct Note {
  static constexpr int kRest = -1;
  int pitch = kRest;
  double beats = 1.0;
};

struct MelodyParse {
  std::vector<Note> notes;
  std::string error;  // empty when the text was valid
  bool ok() const { return error.empty(); }
};

// Lowest and highest pitches the previews may use (C2 and C7).
constexpr int kLowestPitch = 36;
constexpr int kHighestPitch = 96;

// "C4" is MIDI 60; sharps '#', flats 'b'. Nothing for a malformed name.
std::optional<int> pitchFromName(std::string_view name);

// Tokens separated by blanks: a pitch name or "R" for a rest, optionally ":" and a
// duration in beats ("1.5", "0.25" or a fraction such as "1/3"); "|" marks bars and
// is ignored. A token without a duration lasts one beat.
MelodyParse parseMelody(std::string_view text);

double totalBeats(const std::vector<Note>& notes);

}  // namespace backend
