#include "catalogue/synthesiser.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace backend {

namespace {

struct Voice {
  double start;   // seconds
  double length;  // seconds the key is held
  double frequency;
};

constexpr double kAttack = 0.008;
constexpr double kRelease = 0.12;
constexpr double kFadeOut = 0.5;
// Gap between two passes of a short tune, in beats.
constexpr double kRepeatGapBeats = 1.0;

double frequencyOf(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }

// Lays the tune out in time, repeated until it fills the minimum length.
std::vector<Voice> schedule(const std::vector<Note>& notes, double tempo, const SynthOptions& options, double& end) {
  std::vector<Voice> voices;
  const double beat = 60.0 / tempo;
  double time = 0;
  end = 0;
  for (int pass = 0; pass < 1000 && time < options.maxSeconds; ++pass) {
    if (pass > 0) {
      if (end >= options.minSeconds) break;
      time += kRepeatGapBeats * beat;
    }
    for (const Note& note : notes) {
      if (time >= options.maxSeconds) break;
      double length = note.beats * beat;
      if (note.pitch != Note::kRest) {
        // Released a little early so repeated notes are heard as separate strokes.
        voices.push_back({time, std::max(0.03, length * 0.9), frequencyOf(note.pitch)});
        end = std::max(end, time + length);
      }
      time += length;
    }
  }
  return voices;
}

// Per-sample exp() and sin() calls made the whole catalogue take seconds, so the
// decays are running products and the partials come from one phasor by recurrence.
void render(const Voice& voice, std::vector<float>& out, int rate) {
  const std::size_t first = static_cast<std::size_t>(voice.start * rate);
  if (first >= out.size()) return;
  const std::size_t count = std::min(out.size() - first, static_cast<std::size_t>((voice.length + kRelease) * rate));
  const double dt = 1.0 / rate;
  // Half the note's frequency: the sub-octave line, and the phase the partials derive from.
  const double halfStep = std::numbers::pi * voice.frequency / rate;
  // Upper partials fade faster than the fundamental: a pluck that settles into an organ tone.
  static constexpr double partials[] = {1.0, 0.5, 0.28, 0.14, 0.07};
  int partialCount = 0;
  while (partialCount < 5 && voice.frequency * (partialCount + 1) * 2 < rate) ++partialCount;

  const double settleStep = std::exp(-dt / 0.18);
  const double fadeStep = std::exp(-0.6 * dt);
  const double partialStep = std::exp(-1.2 * dt);
  double settle = 1.0, fade = 1.0, partialDecay = 1.0;
  double sinHalf = 0, cosHalf = 1;
  const double rotateSin = std::sin(halfStep), rotateCos = std::cos(halfStep);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) * dt;
    if (i % 1024 == 0) {  // keeps the rotating phasor exact
      sinHalf = std::sin(halfStep * static_cast<double>(i));
      cosHalf = std::cos(halfStep * static_cast<double>(i));
    }
    double envelope;
    if (t < kAttack) {
      envelope = t / kAttack;
    } else {
      envelope = 0.55 + 0.45 * settle;
      settle *= settleStep;
    }
    envelope *= fade;
    if (t > voice.length) envelope *= std::max(0.0, 1.0 - (t - voice.length) / kRelease);

    // sin(k x) from sin x and cos x: s(k+1) = 2 cos x s(k) - s(k-1).
    const double sinPhase = 2 * sinHalf * cosHalf;
    const double twoCos = 2 * (1 - 2 * sinHalf * sinHalf);
    double previous = 0, current = sinPhase, sample = 0, decay = partialDecay;
    for (int k = 0; k < partialCount; ++k) {
      sample += partials[k] * decay * current;
      const double next = twoCos * current - previous;
      previous = current;
      current = next;
      decay *= partialDecay;
    }
    // A soft sine an octave below stands in for a bass line.
    sample += 0.3 * sinHalf;
    out[first + i] += static_cast<float>(envelope * sample);

    fade *= fadeStep;
    partialDecay *= partialStep;
    const double nextSin = sinHalf * rotateCos + cosHalf * rotateSin;
    cosHalf = cosHalf * rotateCos - sinHalf * rotateSin;
    sinHalf = nextSin;
  }
}

}  // namespace

std::vector<std::int16_t> synthesiseMelody(const std::vector<Note>& notes, double tempo, const SynthOptions& options) {
  const int rate = options.sampleRate;
  if (notes.empty() || !(tempo > 0) || rate <= 0) return {};
  double end = 0;
  std::vector<Voice> voices = schedule(notes, tempo, options, end);
  if (voices.empty()) return {};

  const double seconds = std::min(options.maxSeconds, end + kRelease);
  const bool cut = end + kRelease > options.maxSeconds;
  std::vector<float> mix(static_cast<std::size_t>(seconds * rate), 0.0f);
  for (const Voice& voice : voices) render(voice, mix, rate);

  // A cut tune fades out; any tune ends on a short ramp so the last sample is silent.
  const double fade = cut ? kFadeOut : 0.02;
  const std::size_t fadeSamples = std::min(mix.size(), static_cast<std::size_t>(fade * rate));
  for (std::size_t i = 0; i < fadeSamples; ++i) {
    mix[mix.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fadeSamples);
  }

  float peak = 0;
  for (float sample : mix) peak = std::max(peak, std::abs(sample));
  std::vector<std::int16_t> pcm(mix.size(), 0);
  if (peak <= 0) return pcm;
  const double gain = options.peak * 32767.0 / peak;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    double value = std::round(mix[i] * gain);
    pcm[i] = static_cast<std::int16_t>(std::clamp(value, -32767.0, 32767.0));
  }
  return pcm;
}

std::string wavFile(const std::vector<std::int16_t>& samples, int sampleRate) {
  std::string out;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.reserve(44 + dataBytes);
  out += "RIFF";
  put32(36 + dataBytes);
  out += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<std::uint32_t>(sampleRate));
  put32(static_cast<std::uint32_t>(sampleRate) * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(dataBytes);
  for (std::int16_t sample : samples) put16(static_cast<std::uint16_t>(sample));
  return out;
}

}  // namespace backend
