/*
 * Behaves like a sound device without making a sound: load, play, stop, dispose and volume calls
 * go into a list that can be filtered by name. The channel bookkeeping is the same as for real
 * playback, so completion reports are posted too. Since nothing runs in time, a sound plays out
 * when finish is called for its channel.
 */
#include "engine/media/recording_audio.hpp"

#include <algorithm>
#include <system_error>

namespace engine {

RecordingAudio::RecordingAudio(Loop& loop) : channels_(loop, kChannels) {}

std::optional<SoundHandle> RecordingAudio::load(const std::filesystem::path& file, bool stream) {
  std::error_code ec;
  const bool ok = std::filesystem::is_regular_file(file, ec);
  Call call{stream ? "loadStream" : "loadSound", file};
  if (ok) {
    sounds_.emplace(++last_, Sound{file, stream});
    call.sound = last_;
  }
  // Failed loads are recorded too, with the call's sound left at its default.
  calls_.push_back(call);
  if (!ok) return std::nullopt;
  return last_;
}

std::optional<SoundHandle> RecordingAudio::loadSound(const std::filesystem::path& file) { return load(file, false); }

std::optional<SoundHandle> RecordingAudio::loadStream(const std::filesystem::path& file) { return load(file, true); }

int RecordingAudio::play(SoundHandle sound, PlayOptions options) {
  Call call{"play", fileOf(sound), sound, 0, options.loops};
  const auto it = sounds_.find(sound);
  const int channel = it == sounds_.end() ? 0 : channels_.choose(options.channel);
  if (channel != 0) {
    // This also clears streamChannel_ when the stream held this very channel, so the stream check
    // below does not stop it a second time.
    if (channels_.busy(channel)) stopChannel(channel);
    // One stream at a time, as with the mixer.
    if (it->second.stream) {
      if (streamChannel_) stopChannel(streamChannel_);
      streamChannel_ = channel;
    }
    channels_.start(channel, sound, std::move(options.onComplete));
  }
  call.channel = channel;
  // Recorded even when nothing plays, with channel 0 for an unknown sound or when no channel could
  // be chosen.
  calls_.push_back(call);
  return channel;
}

void RecordingAudio::stopChannel(int channel) {
  if (channel == streamChannel_) streamChannel_ = 0;
  channels_.end(channel, false);
}

bool RecordingAudio::stop(int channel) {
  // Recorded before stopping, because the channel's sound reads as 0 once it is free.
  calls_.push_back(Call{"stop", {}, channels_.sound(channel), channel});
  return channels_.stop(channel, [this](int c) { stopChannel(c); });
}

bool RecordingAudio::dispose(SoundHandle sound) {
  calls_.push_back(Call{"dispose", fileOf(sound), sound});
  const auto it = sounds_.find(sound);
  if (it == sounds_.end()) return false;
  // The channels are freed before the entry goes, or they would keep a handle that is no longer
  // known. Their callbacks get completed as false.
  for (int c : channels_.busyChannels()) {
    if (channels_.sound(c) == sound) stopChannel(c);
  }
  sounds_.erase(it);
  return true;
}

void RecordingAudio::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  Call call;
  call.op = "setVolume";
  call.volume = volume_;
  calls_.push_back(call);
}

bool RecordingAudio::finish(int channel) {
  if (!channels_.busy(channel)) return false;
  if (channel == streamChannel_) streamChannel_ = 0;
  channels_.end(channel, true);
  return true;
}

std::vector<RecordingAudio::Call> RecordingAudio::calls(const std::string& op) const {
  std::vector<Call> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out), [&](const Call& c) { return c.op == op; });
  return out;
}

std::filesystem::path RecordingAudio::fileOf(SoundHandle sound) const {
  const auto it = sounds_.find(sound);
  return it == sounds_.end() ? std::filesystem::path{} : it->second.file;
}

}  // namespace engine
