/*
 * Keeps the books on which channel plays which sound, without touching a mixer. Channels count
 * from 1 and are stored from index 0; 0 stands for no channel or, in stop, for all busy ones. A
 * back end picks a number with choose, marks it with start and frees it with end, which posts the
 * completion report to the loop.
 */
#include "engine/media/audio_channels.hpp"

namespace engine {

AudioChannels::AudioChannels(Loop& loop, int count) : loop_(loop), channels_(static_cast<std::size_t>(count)) {}

bool AudioChannels::busy(int channel) const { return valid(channel) && channels_[channel - 1].busy; }

SoundHandle AudioChannels::sound(int channel) const { return busy(channel) ? channels_[channel - 1].sound : 0; }

int AudioChannels::choose(int requested) const {
  if (requested != 0) return valid(requested) ? requested : 0;
  for (int c = 1; c <= count(); ++c) {
    if (!channels_[c - 1].busy) return c;
  }
  return 0;
}

void AudioChannels::start(int channel, SoundHandle sound, std::function<void(const AudioCompletion&)> onComplete) {
  if (!valid(channel)) return;
  // choose hands back a busy channel when it was asked for by number, and this line overwrites it
  // without a report. The back end must end the old sound first.
  channels_[channel - 1] = {true, sound, std::move(onComplete)};
}

void AudioChannels::end(int channel, bool completed) {
  if (!busy(channel)) return;
  Channel& c = channels_[channel - 1];
  auto onComplete = std::move(c.onComplete);
  const AudioCompletion event{channel, c.sound, completed};
  // Cleared before the report is posted, so a second end for the same play finds the channel free
  // and reports nothing.
  c = {};
  // The report holds no reference to us: it may outlive the audio back end.
  if (onComplete) loop_.post([onComplete = std::move(onComplete), event] { onComplete(event); });
}

std::vector<int> AudioChannels::busyChannels() const {
  std::vector<int> out;
  for (int c = 1; c <= count(); ++c) {
    if (channels_[c - 1].busy) out.push_back(c);
  }
  return out;
}

bool AudioChannels::stop(int channel, const std::function<void(int)>& stopOne) const {
  if (channel == 0) {
    const auto busy = busyChannels();
    for (int c : busy) stopOne(c);
    return !busy.empty();
  }
  if (!busy(channel)) return false;
  stopOne(channel);
  return true;
}

}  // namespace engine
