/*
 * Drives RecordingAudio, which logs calls and keeps track of busy channels, using files that hold
 * a single letter and no audio. Playbacks end when a test calls finish, stop or dispose, or when
 * another playback takes their place. The completion then waits for loop.runFrame, and the
 * callback set by onChannel gathers it in completions. Tests on completions therefore end a
 * playback, run a frame and only then read the list.
 */
#include "engine/media/recording_audio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/clock.hpp"

namespace {

namespace fs = std::filesystem;
using engine::AudioCompletion;
using engine::PlayOptions;
using engine::RecordingAudio;

struct RecordingAudioTest : ::testing::Test {
  // The order of these members matters: loop refers to clock and audio to loop, so each must be
  // built after, and destroyed before, the one it uses.
  engine::VirtualClock clock;
  engine::Loop loop{clock};
  RecordingAudio audio{loop};
  fs::path dir = fs::temp_directory_path() / ("vantrel-raudio-" + std::to_string(::getpid()));
  std::vector<AudioCompletion> completions;

  void SetUp() override {
    fs::create_directories(dir);
    // One letter is enough, since loading here asks whether the file exists and does not decode
    // it.
    for (const char* name : {"tap.wav", "win.wav", "preview.mp3", "other.mp3"}) std::ofstream(dir / name) << "x";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Channel 0 asks for any free channel; a positive number asks for that very one.
  PlayOptions onChannel(int channel, int loops = 0) {
    PlayOptions o;
    o.channel = channel;
    o.loops = loops;
    o.onComplete = [this](const AudioCompletion& c) { completions.push_back(c); };
    return o;
  }
};

TEST_F(RecordingAudioTest, LoadsOnlyFilesThatExistAndRecordsEveryCall) {
  const auto tap = audio.loadSound(dir / "tap.wav");
  ASSERT_TRUE(tap);
  EXPECT_FALSE(audio.loadSound(dir / "missing.wav"));
  const auto preview = audio.loadStream(dir / "preview.mp3");
  ASSERT_TRUE(preview);
  // Sounds and streams share one set of handles, so play and dispose need no hint of the kind.
  EXPECT_NE(*tap, *preview);
  audio.setVolume(0.12);
  EXPECT_EQ(audio.play(*tap, onChannel(0, 2)), 1);
  EXPECT_TRUE(audio.stop(1));
  EXPECT_TRUE(audio.dispose(*tap));
  // The second dispose is refused, yet it still appears in the list below, as does the failed
  // load: calls are logged whatever their result.
  EXPECT_FALSE(audio.dispose(*tap));

  std::vector<std::string> ops;
  for (const auto& c : audio.calls()) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"loadSound", "loadSound", "loadStream", "setVolume", "play", "stop",
                                           "dispose", "dispose"}));
  // Handle 0 stands for no sound, so real handles must never be 0.
  EXPECT_EQ(audio.calls()[1].sound, 0u);  // the failed load
  const auto play = audio.calls("play").at(0);
  EXPECT_EQ(play.file, dir / "tap.wav");
  EXPECT_EQ(play.loops, 2);
  EXPECT_DOUBLE_EQ(audio.calls("setVolume").at(0).volume, 0.12);
  EXPECT_DOUBLE_EQ(audio.volume(), 0.12);
}

TEST_F(RecordingAudioTest, ChannelChoiceAndOverlap) {
  const auto tap = *audio.loadSound(dir / "tap.wav");
  EXPECT_GE(audio.channelCount(), 16);
  // The same sound overlaps itself on the lowest free channels.
  for (int expected = 1; expected <= 16; ++expected) EXPECT_EQ(audio.play(tap, onChannel(0)), expected);
  EXPECT_TRUE(audio.isChannelPlaying(16));
  EXPECT_EQ(audio.play(tap, onChannel(20)), 20);
  // Channels 1 to 16 and 20 are busy now, so the lowest free one is 17, not 21.
  EXPECT_EQ(audio.play(tap, onChannel(0)), 17);
  // Out of range: refused; unknown handle: refused.
  EXPECT_EQ(audio.play(tap, onChannel(audio.channelCount() + 1)), 0);
  // Channels count from 1, which leaves 0 free to mean that nothing was played.
  EXPECT_EQ(audio.play(tap, onChannel(-1)), 0);
  EXPECT_EQ(audio.play(9999, onChannel(0)), 0);
  // Nothing has ended, and refused plays must not report a completion either, so a frame delivers
  // none.
  loop.runFrame();
  EXPECT_TRUE(completions.empty());
}

TEST_F(RecordingAudioTest, CompletionsArriveOnALaterTurn) {
  const auto tap = *audio.loadSound(dir / "tap.wav");
  const auto win = *audio.loadSound(dir / "win.wav");
  const int a = audio.play(tap, onChannel(0));
  const int b = audio.play(win, onChannel(0));
  const int c = audio.play(tap, onChannel(0));
  ASSERT_TRUE(audio.finish(a));
  // The channel is already idle after the first finish, so there is nothing left to end.
  EXPECT_FALSE(audio.finish(a));
  EXPECT_TRUE(completions.empty());  // never inside the call
  EXPECT_FALSE(audio.isChannelPlaying(a));
  // A busy channel asked for by number ends its earlier playback.
  EXPECT_EQ(audio.play(win, onChannel(c)), c);
  loop.runFrame();
  // Completions come in the order in which playbacks ended: a finished naturally, then the tap on
  // c was pushed out by win and counts as not completed.
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_EQ(completions[0].channel, a);
  EXPECT_EQ(completions[0].sound, tap);
  EXPECT_TRUE(completions[0].completed);
  EXPECT_EQ(completions[1].channel, c);
  EXPECT_FALSE(completions[1].completed);

  completions.clear();
  // Two playbacks are left, b and the win that took over c. The second stop finds none and returns
  // false.
  EXPECT_TRUE(audio.stop());  // every channel
  EXPECT_FALSE(audio.stop());
  loop.runFrame();
  ASSERT_EQ(completions.size(), 2u);
  for (const auto& done : completions) EXPECT_FALSE(done.completed);
  // Stopping every channel reports the lower channel first.
  EXPECT_EQ(completions[0].channel, b);
}

TEST_F(RecordingAudioTest, DisposeStopsItsPlaybacksAndOneStreamPlaysAtATime) {
  const auto tap = *audio.loadSound(dir / "tap.wav");
  const auto first = *audio.loadStream(dir / "preview.mp3");
  const auto second = *audio.loadStream(dir / "other.mp3");
  const int tapChannel = audio.play(tap, onChannel(0));
  const int firstChannel = audio.play(first, onChannel(0));
  // Starting the second stream ends the first, while the tap, a plain sound, plays on.
  const int secondChannel = audio.play(second, onChannel(0));
  EXPECT_FALSE(audio.isChannelPlaying(firstChannel));
  EXPECT_TRUE(audio.isChannelPlaying(secondChannel));
  EXPECT_TRUE(audio.dispose(second));
  EXPECT_FALSE(audio.isChannelPlaying(secondChannel));
  EXPECT_TRUE(audio.isChannelPlaying(tapChannel));
  // A disposed handle is refused like an unknown one and adds no completion, so the count below
  // stays at two.
  EXPECT_EQ(audio.play(second, onChannel(0)), 0);
  loop.runFrame();
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_EQ(completions[0].sound, first);
  EXPECT_EQ(completions[1].sound, second);
  EXPECT_FALSE(completions[1].completed);
}

TEST_F(RecordingAudioTest, VolumeIsClamped) {
  // Only the first pair spells out its type; the list's element type is deduced from it, and the
  // bare braces after it depend on that.
  for (auto [given, kept] : {std::pair{-1.0, 0.0}, {0.5, 0.5}, {3.0, 1.0}}) {
    audio.setVolume(given);
    EXPECT_DOUBLE_EQ(audio.volume(), kept);
  }
}

}  // namespace
