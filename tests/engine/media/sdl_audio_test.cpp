/*
 * Plays tones and an embedded MP3 through SdlAudio, with a text file named as a WAV to test
 * refusal. The loop runs on a virtual clock while the mixer keeps real time, so waiting for a
 * natural end means alternating between the mixer's hook and loop frames. Ended playbacks are
 * reported from loop.runFrame into completions, marked completed when the sound ran out by itself.
 * The last test does without the fixture, which would already hold the one device that may be
 * open.
 */
#include "engine/media/sdl_audio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "audio_test_files.hpp"
#include "engine/core/clock.hpp"
#include "tone_mp3.hpp"

namespace {

namespace fs = std::filesystem;
using engine::AudioCompletion;
using engine::PlayOptions;
using engine::SdlAudio;

// Runs on SDL's dummy audio driver (unless the environment names another): the
// mixer really mixes, in real time, into a device that discards the samples.
struct SdlAudioTest : ::testing::Test {
  engine::VirtualClock clock;
  engine::Loop loop{clock};
  // Held by pointer because the device can be opened only after SetUp has chosen the driver, and
  // because opening can fail.
  std::unique_ptr<SdlAudio> audio;
  fs::path dir = fs::temp_directory_path() / ("vantrel-audio-" + std::to_string(::getpid()));
  std::vector<AudioCompletion> completions;

  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    fs::create_directories(dir);
    // Two seconds keep sixteen channels busy for the length of a test; the 10 ms file below ends
    // almost at once, so natural ends are quick to wait for.
    writeToneWav(dir / "long.wav", 2000);
    writeToneWav(dir / "short.wav", 10);
    std::ofstream(dir / "tone.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(kToneMp3), static_cast<std::streamsize>(sizeof kToneMp3));
    // The extension says WAV but the content does not, so a loader that trusts names would be
    // caught.
    std::ofstream(dir / "not_audio.wav") << "this is not a sound";
    audio = SdlAudio::open(loop);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use audio
    // without checking it.
    ASSERT_TRUE(audio) << "no audio device; is SDL_AUDIODRIVER=dummy set?";
  }
  void TearDown() override {
    // Closing the device first means nothing is still playing from the files when they are
    // deleted.
    audio.reset();
    fs::remove_all(dir);
  }

  PlayOptions options(int channel = 0) {
    PlayOptions o;
    o.channel = channel;
    o.onComplete = [this](const AudioCompletion& c) { completions.push_back(c); };
    return o;
  }

  // Frames until n completions came; the only wait is on the mixer's end-of-playback hook.
  bool runUntilCompletions(std::size_t n, int maxFrames = 400) {
    // The frame limit turns a playback that never ends into a false result instead of a hang. The
    // wait alone delivers nothing: callbacks run in runFrame.
    for (int i = 0; i < maxFrames && completions.size() < n; ++i) {
      audio->waitForActivity(20);
      loop.runFrame();
    }
    return completions.size() >= n;
  }
};

TEST_F(SdlAudioTest, OnlyOneDeviceAtATime) { EXPECT_FALSE(SdlAudio::open(loop)); }

TEST_F(SdlAudioTest, LoadsWavAndMp3AndRefusesTheRest) {
  EXPECT_TRUE(audio->loadSound(dir / "long.wav"));
  EXPECT_TRUE(audio->loadSound(dir / "tone.mp3"));
  EXPECT_TRUE(audio->loadStream(dir / "tone.mp3"));
  EXPECT_FALSE(audio->loadSound(dir / "missing.wav"));
  EXPECT_FALSE(audio->loadSound(dir / "not_audio.wav"));
  EXPECT_FALSE(audio->loadStream(dir / "missing.mp3"));
}

TEST_F(SdlAudioTest, OneSoundOverlapsItselfOnSixteenChannels) {
  const auto sound = audio->loadSound(dir / "long.wav");
  ASSERT_TRUE(sound);
  ASSERT_GE(audio->channelCount(), 16);
  std::vector<int> channels;
  for (int i = 0; i < 16; ++i) channels.push_back(audio->play(*sound, options()));
  // Channel 0 in the options asks for the lowest free channel, so sixteen plays get 1 to 16 in
  // order.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(channels[i], i + 1);
  loop.runFrame();
  for (int c : channels) EXPECT_TRUE(audio->isChannelPlaying(c)) << c;
  EXPECT_TRUE(completions.empty());

  EXPECT_TRUE(audio->stop(3));
  EXPECT_TRUE(completions.empty());  // reported later, not inside stop()
  EXPECT_TRUE(audio->stop());
  loop.runFrame();
  // One completion from stop(3) and fifteen from stop() make sixteen, with channel 3 first because
  // it ended first.
  ASSERT_EQ(completions.size(), 16u);
  EXPECT_EQ(completions[0].channel, 3);
  for (const auto& c : completions) {
    EXPECT_FALSE(c.completed);
    EXPECT_EQ(c.sound, *sound);
  }
}

TEST_F(SdlAudioTest, NaturalEndsReportCompletedOnTheLoop) {
  const auto effect = audio->loadSound(dir / "short.wav");
  const auto stream = audio->loadStream(dir / "tone.mp3");
  ASSERT_TRUE(effect && stream);
  audio->setVolume(0.12);
  const int a = audio->play(*effect, options());
  const int b = audio->play(*effect, options());
  const int s = audio->play(*stream, options());
  // The stream gets 3, so streams and effects draw on the same channel numbers.
  EXPECT_EQ(std::vector<int>({a, b, s}), std::vector<int>({1, 2, 3}));
  ASSERT_TRUE(runUntilCompletions(3));
  for (const auto& c : completions) EXPECT_TRUE(c.completed) << c.channel;
  for (int c : {a, b, s}) EXPECT_FALSE(audio->isChannelPlaying(c));
  // Freed channels are taken again.
  EXPECT_EQ(audio->play(*effect, options()), 1);
}

TEST_F(SdlAudioTest, ASecondStreamEndsTheFirstAndDisposeStops) {
  const auto first = audio->loadStream(dir / "tone.mp3");
  const auto second = audio->loadStream(dir / "tone.mp3");
  const auto effect = audio->loadSound(dir / "long.wav");
  ASSERT_TRUE(first && second && effect);
  PlayOptions forever = options();
  // With -1 the sounds repeat without end, so none can finish by itself and each completion below
  // must come from a takeover or a dispose.
  forever.loops = -1;
  const int one = audio->play(*first, forever);
  const int fx = audio->play(*effect, forever);
  const int two = audio->play(*second, forever);
  EXPECT_FALSE(audio->isChannelPlaying(one));
  EXPECT_TRUE(audio->isChannelPlaying(two));
  EXPECT_TRUE(audio->dispose(*second));
  EXPECT_TRUE(audio->dispose(*effect));
  EXPECT_FALSE(audio->isChannelPlaying(two));
  EXPECT_FALSE(audio->isChannelPlaying(fx));
  EXPECT_EQ(audio->play(*second, options()), 0);
  loop.runFrame();
  // The takeover of the first stream and the two disposes make three; the refused play adds none.
  ASSERT_EQ(completions.size(), 3u);
  for (const auto& c : completions) EXPECT_FALSE(c.completed);
  EXPECT_EQ(completions[0].sound, *first);
}

// A machine without a sound card: the game goes on without sound, saying so in
// one line rather than in the sound libraries' own error lines.
TEST(SdlAudioWithoutDevice, SaysSoInOneLine) {
  engine::VirtualClock clock;
  engine::Loop loop{clock};
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::testing::internal::CaptureStderr();
  auto audio = SdlAudio::open(loop);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // After the change, before serves only to tell whether the variable was set at all, so an unset
  // variable becomes unset again and not empty. This comes ahead of the skip so that later tests
  // in this process get their own driver back.
  before ? ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
  if (audio) GTEST_SKIP() << "this machine has a sound device";
  // The whole of stderr is compared, so one extra line from a library fails the test.
  EXPECT_EQ(printed, "No sound device could be opened: playing without sound.\n");
}

}  // namespace
