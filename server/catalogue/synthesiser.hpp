#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/melody.hpp"

namespace backend {

struct SynthOptions {
  int sampleRate = 22050;
  double minSeconds = 10;  // a shorter tune is played again until it lasts this long
  double maxSeconds = 15;  // a longer one is cut, with a fade-out
  double peak = 0.89;      // normalised peak, about -1 dBFS
};

// Mono 16-bit samples of a tune: a soft plucked-organ voice doubled an octave below.
std::vector<std::int16_t> synthesiseMelody(const std::vector<Note>& notes, double tempo,
                                           const SynthOptions& options = {});

// A complete RIFF/WAVE file (PCM, 16-bit, mono).
std::string wavFile(const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace backend
