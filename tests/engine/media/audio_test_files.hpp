/*
 * Builds a 44-byte WAV header and the samples of a 440 Hz tone in memory and writes them in one
 * go, so audio tests can make sounds of a chosen length.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Writes a mono 16-bit PCM WAV of a sine tone lasting ms milliseconds.
inline void writeToneWav(const std::filesystem::path& path, int ms, int rate = 22050) {
  // Whole samples only: 10 ms at 22050 gives 220, the half being dropped. The product is 32-bit
  // and must stay below 2^32, about 194 seconds at this rate.
  const std::uint32_t samples = static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(ms) / 1000;
  const std::uint32_t dataBytes = samples * 2;
  std::string out;
  // WAV stores numbers low byte first; shifting gives that order on any host.
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header, 36 in all, plus the samples.
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(dataBytes);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double v = std::sin(2 * M_PI * 440.0 * i / rate) * 8000;
    // The step through int16_t matters: converting a negative double straight to an unsigned type
    // is undefined.
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}
