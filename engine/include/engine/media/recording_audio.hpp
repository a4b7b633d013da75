#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/audio_channels.hpp"

namespace engine {

// Audio that plays nothing: it records every call, picks channels like the
// real one, and ends a playback only when told to (finish).
class RecordingAudio final : public Audio {
 public:
  struct Call {
    std::string op;  // "loadSound", "loadStream", "play", "stop", "dispose", "setVolume"
    std::filesystem::path file;
    SoundHandle sound = 0;  // 0 for a failed load
    int channel = 0;        // the channel played on (0: refused), or the one stopped
    int loops = 0;
    double volume = 0;
  };

  explicit RecordingAudio(Loop& loop);

  // Loads succeed for files that exist, as a decoder would need them to.
  std::optional<SoundHandle> loadSound(const std::filesystem::path& file) override;
  std::optional<SoundHandle> loadStream(const std::filesystem::path& file) override;
  int play(SoundHandle sound, PlayOptions options = {}) override;
  bool stop(int channel = 0) override;
  bool dispose(SoundHandle sound) override;
  void setVolume(double volume) override;
  double volume() const override { return volume_; }
  int channelCount() const override { return channels_.count(); }
  bool isChannelPlaying(int channel) const override { return channels_.busy(channel); }

  // Ends the playback on channel as if it reached its end; false when idle.
  bool finish(int channel);
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> calls(const std::string& op) const;
  // The file a live handle was loaded from; empty for unknown handles.
  std::filesystem::path fileOf(SoundHandle sound) const;

 private:
  struct Sound {
    std::filesystem::path file;
    bool stream = false;
  };
  std::optional<SoundHandle> load(const std::filesystem::path& file, bool stream);
  void stopChannel(int channel);

  AudioChannels channels_;
  std::map<SoundHandle, Sound> sounds_;
  std::vector<Call> calls_;
  SoundHandle last_ = 0;
  int streamChannel_ = 0;
  double volume_ = 1;
};

}  // namespace engine
