#pragma once

#include <functional>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/media/audio.hpp"

namespace engine {

// Which sound holds which numbered channel, and the completion reports.
// Shared by the audio back ends so that they pick channels the same way.
class AudioChannels {
 public:
  AudioChannels(Loop& loop, int count);

  int count() const { return static_cast<int>(channels_.size()); }
  bool valid(int channel) const { return channel >= 1 && channel <= count(); }
  bool busy(int channel) const;
  SoundHandle sound(int channel) const;
  // The requested channel when valid, else (requested 0) the lowest free one; 0 when none.
  int choose(int requested) const;
  void start(int channel, SoundHandle sound, std::function<void(const AudioCompletion&)> onComplete);
  // Frees the channel; its completion is reported on a later loop turn.
  void end(int channel, bool completed);
  std::vector<int> busyChannels() const;
  // Stops one busy channel, or every busy one for channel 0, through
  // `stopOne`; true when anything was stopped.
  bool stop(int channel, const std::function<void(int)>& stopOne) const;

 private:
  struct Channel {
    bool busy = false;
    SoundHandle sound = 0;
    std::function<void(const AudioCompletion&)> onComplete;
  };

  Loop& loop_;
  std::vector<Channel> channels_;
};

}  // namespace engine
