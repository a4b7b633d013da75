/*
 * Reads the text notation of tunes into notes with a MIDI pitch and a length in beats.
 * parseMelody() splits the text at blanks, then splits a token at its colon and hands the halves
 * to the pitch and duration parsers. The first bad token ends the parse with an error that quotes
 * it.
 */
#include "catalogue/melody.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

namespace backend {

namespace {

std::optional<double> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "1.5x" is refused instead of being read as 1.5.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseBeats(std::string_view text) {
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return parseNumber(text);
  auto top = parseNumber(text.substr(0, slash));
  auto bottom = parseNumber(text.substr(slash + 1));
  // A second slash is refused too: in "1/2/3" the lower part "2/3" is not a number.
  if (!top || !bottom || *bottom == 0) return std::nullopt;
  return *top / *bottom;
}

}  // namespace

std::optional<int> pitchFromName(std::string_view name) {
  if (name.size() < 2) return std::nullopt;
  // Semitones above C, indexed from 'A'; octaves change at C, which is why A and B hold the
  // largest values.
  static constexpr int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int semitone = steps[letter - 'A'];
  std::size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  std::string_view octaveText = name.substr(at);
  if (octaveText.empty()) return std::nullopt;
  int octave = 0;
  auto [end, ec] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
  if (ec != std::errc{} || end != octaveText.data() + octaveText.size()) return std::nullopt;
  if (octave < -1 || octave > 9) return std::nullopt;
  // Octave -1 starts at MIDI 0. "C4" gives 5 * 12 + 0 = 60 and "Bb3" gives 4 * 12 + 10 = 58; "Cb4"
  // gives 59, the same key as "B3".
  return (octave + 1) * 12 + semitone;
}

MelodyParse parseMelody(std::string_view text) {
  MelodyParse out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    std::string_view token = text.substr(pos, end - pos);
    pos = end;
    if (token == "|") continue;

    Note note;
    std::string_view pitchText = token;
    if (auto colon = token.find(':'); colon != std::string_view::npos) {
      pitchText = token.substr(0, colon);
      auto beats = parseBeats(token.substr(colon + 1));
      // from_chars also accepts "inf" and "nan", and a NaN would slip past both comparisons, hence
      // the finite test.
      if (!beats || !std::isfinite(*beats) || *beats <= 0 || *beats > 16) {
        out.error = "bad duration in \"" + std::string(token) + "\"";
        return out;
      }
      note.beats = *beats;
    }
    // A rest keeps the default Note::kRest. Only a capital "R" counts; "r" goes on to the pitch
    // parser and fails there.
    if (pitchText != "R") {
      auto pitch = pitchFromName(pitchText);
      if (!pitch) {
        out.error = "bad pitch in \"" + std::string(token) + "\"";
        return out;
      }
      if (*pitch < kLowestPitch || *pitch > kHighestPitch) {
        out.error = "pitch out of range in \"" + std::string(token) + "\"";
        return out;
      }
      note.pitch = *pitch;
    }
    out.notes.push_back(note);
  }
  return out;
}

double totalBeats(const std::vector<Note>& notes) {
  double sum = 0;
  for (const Note& note : notes) sum += note.beats;
  return sum;
}

}  // namespace backend
