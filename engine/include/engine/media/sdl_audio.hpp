#pragma once

#include <map>
#include <memory>

#include "engine/core/loop.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/audio_channels.hpp"

namespace engine {

// Audio over SDL_mixer: effects as mixer chunks on their own channels, the
// stream as mixer music on a channel number of ours. The loop's frames notice
// ended playbacks. One at a time per process; destroy it before its loop.
class SdlAudio final : public Audio {
 public:
  // Nothing when no audio device opens (or one is open already).
  static std::unique_ptr<SdlAudio> open(Loop& loop);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  std::optional<SoundHandle> loadSound(const std::filesystem::path& file) override;
  std::optional<SoundHandle> loadStream(const std::filesystem::path& file) override;
  int play(SoundHandle sound, PlayOptions options = {}) override;
  bool stop(int channel = 0) override;
  bool dispose(SoundHandle sound) override;
  void setVolume(double volume) override;
  double volume() const override { return volume_; }
  int channelCount() const override { return channels_.count(); }
  bool isChannelPlaying(int channel) const override { return channels_.busy(channel); }

  // Waits at most maxMs for the mixer to end a playback. For loops that would
  // otherwise spin while the device plays, such as tests.
  void waitForActivity(int maxMs);

  struct Sound;  // a loaded chunk or music

 private:
  explicit SdlAudio(Loop& loop);
  void poll();
  void stopChannel(int channel);

  Loop& loop_;
  AudioChannels channels_;
  std::map<SoundHandle, std::unique_ptr<Sound>> sounds_;
  SoundHandle last_ = 0;
  int streamChannel_ = 0;  // our channel number that the mixer music plays on
  double volume_ = 1;
  ListenerId frameListener_ = 0;
};

}  // namespace engine
