#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace engine {

// A loaded sound or stream; 0 is never a handle.
using SoundHandle = std::uint64_t;

struct AudioCompletion {
  int channel = 0;
  SoundHandle sound = 0;
  bool completed = false;  // false when stopped (or replaced, disposed) before its end
};

struct PlayOptions {
  int channel = 0;  // 1..channelCount(); 0 takes the lowest free channel
  int loops = 0;    // extra repeats; -1 repeats until stopped
  // Called on a later loop turn when the playback ends, however it ends.
  std::function<void(const AudioCompletion&)> onComplete;
};

// Sound effects (loaded whole) and streams (decoded while they play) on
// numbered channels, so one sound can overlap itself.
class Audio {
 public:
  static constexpr int kChannels = 32;

  virtual ~Audio() = default;

  // WAV or MP3, from any folder; nothing when the file does not load.
  virtual std::optional<SoundHandle> loadSound(const std::filesystem::path& file) = 0;
  // MP3 (or any format the back end streams). Only one stream plays at a
  // time: starting another ends the first.
  virtual std::optional<SoundHandle> loadStream(const std::filesystem::path& file) = 0;
  // The channel it plays on, or 0 when it cannot play. A busy channel asked
  // for by number is stopped first.
  virtual int play(SoundHandle sound, PlayOptions options = {}) = 0;
  // 0 stops every channel. True when something was playing.
  virtual bool stop(int channel = 0) = 0;
  // Stops its playbacks and frees it; the handle is no longer valid.
  virtual bool dispose(SoundHandle sound) = 0;
  // Master volume, 0 to 1, for everything that plays.
  virtual void setVolume(double volume) = 0;
  virtual double volume() const = 0;
  virtual int channelCount() const = 0;
  virtual bool isChannelPlaying(int channel) const = 0;
};

}  // namespace engine
