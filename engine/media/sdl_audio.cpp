/*
 * Plays sounds through SDL_mixer: short ones as chunks on mixer channels, streams as the mixer's
 * single music. The hooks on the audio thread just raise a counter and wake a waiter. A frame
 * listener asks the mixer which busy channels have gone quiet and ends them on the loop's side. A
 * stream takes up a channel number as well, remembered in streamChannel_, and that field decides
 * between the music calls and the channel calls.
 */
#include "engine/media/sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace engine {

struct SdlAudio::Sound {
  Mix_Chunk* chunk = nullptr;
  Mix_Music* music = nullptr;
  ~Sound() {
    if (chunk) Mix_FreeChunk(chunk);
    if (music) Mix_FreeMusic(music);
  }
};

namespace {

// The mixer's end-of-playback hooks are plain functions called on the audio
// thread; they only wake a waiter, the loop's frames do the bookkeeping.
struct FinishSignal {
  std::mutex mutex;
  std::condition_variable changed;
  // Grows with each finish, so a waiter that noted an earlier value can tell that something ended
  // before it went to sleep.
  std::uint64_t count = 0;
};

FinishSignal& finishSignal() {
  static FinishSignal signal;
  return signal;
}

void noteFinished() {
  FinishSignal& s = finishSignal();
  {
    std::lock_guard lock(s.mutex);
    ++s.count;
  }
  s.changed.notify_all();
}

void onChannelFinished(int) { noteFinished(); }
void onMusicFinished() { noteFinished(); }

// The mixer's device and hooks belong to the whole process, so a second SdlAudio is refused while
// one exists.
bool deviceOpen = false;

// The sound libraries report every device they fail to open on standard error
// (eight lines on a machine without a sound card). Without a device the game
// plays on without sound, so they are held back while the device opens.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    // Redirected only when the old descriptor could be saved; otherwise the destructor would have
    // nothing to bring back.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

bool openDevice() {
  // Undone when this function returns, so the message that SdlAudio::open prints afterwards is
  // visible.
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_MP3);  // WAV needs no decoder; a missing MP3 one fails per file
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(Loop& loop) {
  if (deviceOpen) return nullptr;
  if (!openDevice()) {
    std::fprintf(stderr, "No sound device could be opened: playing without sound.\n");
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  Mix_ChannelFinished(&onChannelFinished);
  Mix_HookMusicFinished(&onMusicFinished);
  deviceOpen = true;
  return std::unique_ptr<SdlAudio>(new SdlAudio(loop));
}

SdlAudio::SdlAudio(Loop& loop) : loop_(loop), channels_(loop, kChannels) {
  frameListener_ = loop_.addFrameListener([this](const FrameEvent&) { poll(); });
}

SdlAudio::~SdlAudio() {
  loop_.removeFrameListener(frameListener_);
  // The hooks come off before halting, since halting triggers them. The sounds are freed once
  // nothing plays them and while the mixer is still open.
  Mix_ChannelFinished(nullptr);
  Mix_HookMusicFinished(nullptr);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  sounds_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  deviceOpen = false;
}

std::optional<SoundHandle> SdlAudio::loadSound(const std::filesystem::path& file) {
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) return std::nullopt;
  auto sound = std::make_unique<Sound>();
  sound->chunk = chunk;
  sounds_.emplace(++last_, std::move(sound));
  return last_;
}

std::optional<SoundHandle> SdlAudio::loadStream(const std::filesystem::path& file) {
  Mix_Music* music = Mix_LoadMUS(file.c_str());
  if (!music) return std::nullopt;
  auto sound = std::make_unique<Sound>();
  sound->music = music;
  sounds_.emplace(++last_, std::move(sound));
  return last_;
}

int SdlAudio::play(SoundHandle handle, PlayOptions options) {
  const auto it = sounds_.find(handle);
  if (it == sounds_.end()) return 0;
  const int channel = channels_.choose(options.channel);
  if (channel == 0) return 0;
  if (channels_.busy(channel)) stopChannel(channel);
  // The value counts repeats: 0 plays once, and 2 plays three times, so music is given 3. Anything
  // below -1 is raised to -1, which repeats without end.
  const int loops = std::max(-1, options.loops);
  if (Mix_Chunk* chunk = it->second->chunk) {
    if (Mix_PlayChannel(channel - 1, chunk, loops) < 0) return 0;
  } else {
    // The old stream ends here even when the new one then fails to start, as the mixer has room
    // for one.
    if (streamChannel_) stopChannel(streamChannel_);
    // The mixer counts plays, not repeats.
    if (Mix_PlayMusic(it->second->music, loops < 0 ? -1 : loops + 1) != 0) return 0;
    streamChannel_ = channel;
  }
  channels_.start(channel, handle, std::move(options.onComplete));
  return channel;
}

void SdlAudio::stopChannel(int channel) {
  if (channel == streamChannel_) {
    Mix_HaltMusic();
    streamChannel_ = 0;
  } else {
    Mix_HaltChannel(channel - 1);
  }
  // Ending it now as not completed keeps poll from later taking the halted sound for one that
  // played out.
  channels_.end(channel, false);
}

bool SdlAudio::stop(int channel) {
  return channels_.stop(channel, [this](int c) { stopChannel(c); });
}

bool SdlAudio::dispose(SoundHandle handle) {
  const auto it = sounds_.find(handle);
  if (it == sounds_.end()) return false;
  for (int c : channels_.busyChannels()) {
    if (channels_.sound(c) == handle) stopChannel(c);
  }
  sounds_.erase(it);
  return true;
}

void SdlAudio::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  // MIX_MAX_VOLUME is 128, so a volume of 0.3 gives 38.4, which is rounded to 38.
  const int level = static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME));
  Mix_MasterVolume(level);
  Mix_VolumeMusic(level);
}

void SdlAudio::poll() {
  for (int c : channels_.busyChannels()) {
    const bool playing = c == streamChannel_ ? Mix_PlayingMusic() != 0 : Mix_Playing(c - 1) != 0;
    if (playing) continue;
    if (c == streamChannel_) streamChannel_ = 0;
    channels_.end(c, true);
  }
}

void SdlAudio::waitForActivity(int maxMs) {
  if (maxMs <= 0 || channels_.busyChannels().empty()) return;
  FinishSignal& s = finishSignal();
  // The count is noted before the mixer is asked. A sound that ends after the check below has
  // changed the count by then, so the wait returns at once instead of sleeping for maxMs.
  std::uint64_t seen = 0;
  {
    std::lock_guard lock(s.mutex);
    seen = s.count;
  }
  // Asked without our lock held: the mixer's hook takes it under the audio lock.
  for (int c : channels_.busyChannels()) {
    const bool playing = c == streamChannel_ ? Mix_PlayingMusic() != 0 : Mix_Playing(c - 1) != 0;
    // This sound is already over, so there is nothing to wait for; poll frees its channel on a
    // frame.
    if (!playing) return;
  }
  std::unique_lock lock(s.mutex);
  s.changed.wait_for(lock, std::chrono::milliseconds(maxMs), [&] { return s.count != seen; });
}

}  // namespace engine
