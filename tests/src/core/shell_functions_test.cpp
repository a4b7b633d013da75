/*
 * Covers the forced update that deletes player files and leads to the store, the loading of sound
 * effects after start, and the small helpers for a lost connection and for JSON resources. The
 * fixtures put real files under root_ and plug in recording audio, alerts and popups, so the tests
 * compare what is left on disk with the calls that were noted. One plain test reads the sound
 * files straight from the source tree.
 */
#include <filesystem>

#include "core/force_update.hpp"
#include "core/local_storage.hpp"
#include "core/sounds.hpp"
#include "core_fixture.hpp"
#include "engine/media/recording_audio.hpp"
#include "engine/native/fake_native.hpp"
#include "shell_fakes.hpp"

namespace vantrel {
namespace {

class ForceUpdateTest : public testing::CoreFixture {
 protected:
  ForceUpdateTest() : native_(loop_) {
    services_.native = &native_;
    services_.localStorage = std::make_shared<LocalStorage>(config(), files_);
    // The fake is held here under its own type so that tests can read its counters, while the
    // services see the same object through the hook interface.
    popups = std::make_shared<testing::FakePopups>();
    services_.shell.popups = popups;
  }
  void SetUp() override {
    // The ASSERT macros return from the function they stand in, which a constructor does not
    // allow, so the files are written in SetUp.
    for (const char* name : kAll) ASSERT_TRUE(files_.write(name, "{\"x\": 1}"));
    ASSERT_TRUE(files_.createFolder("playlists/42"));
  }
  bool has(const std::string& name) const { return std::filesystem::exists(root_ / "docs" / name); }

  // The first four names are deleted by the update and the last four must survive it. The test
  // spells both groups out, so a name added only here is created but not checked.
  static constexpr const char* kAll[] = {"player_profile.json",
                                         "playlists_list",
                                         "scores_to_upload.json",
                                         "connection_cookie.json",
                                         "tuto_check",
                                         "has_played",
                                         "usk",
                                         "experiments.json"};
  engine::FakeNative native_;
  std::shared_ptr<testing::FakePopups> popups;
};

TEST_F(ForceUpdateTest, DeletesExactlyThePlayersStateFiles) {
  forceUpdate(forceUpdateContextOf(services_));
  for (const char* gone :
       {"player_profile.json", "playlists_list", "scores_to_upload.json", "connection_cookie.json"}) {
    EXPECT_FALSE(has(gone)) << gone;
  }
  for (const char* kept : {"tuto_check", "has_played", "usk", "experiments.json", "playlists/42"}) {
    EXPECT_TRUE(has(kept)) << kept;
  }
  EXPECT_TRUE(has(LocalStorage::kFileName)) << "the settings store stays, marked";
  // The stored version is one above the configured serverVersion: the next test sets 3 and expects
  // 4, while the default leads to 2 here.
  EXPECT_EQ(services_.localStorage->getKey("serverVersion"), 2);
}

TEST_F(ForceUpdateTest, ClosesTheLoadingOverlayThenShowsTheAlertWhoseButtonOpensTheStore) {
  config()["serverVersion"] = 3;
  config()["iOSAppId"] = "123456";
  // The callback has to overwrite this 99. If the overlay were never closed, the check for 0 would
  // fail instead of passing by accident.
  std::size_t alertsWhenClosed = 99;
  popups->onLoadingClose = [&] { alertsWhenClosed = native_.calls("showAlert").size(); };
  forceUpdate(forceUpdateContextOf(services_));
  EXPECT_EQ(alertsWhenClosed, 0u) << "the overlay closes before the alert shows";
  EXPECT_EQ(popups->loadingCloses, 1);
  ASSERT_EQ(native_.waitingAlerts(), 1u);
  const auto alerts = native_.calls("showAlert");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].args["title"], "Update");
  EXPECT_EQ(alerts[0].args.dump().find("force_update") != std::string::npos, true)
      << "the text key shows when no dictionary is loaded: " << alerts[0].args.dump();
  EXPECT_EQ(services_.localStorage->getKey("serverVersion"), 4);

  // The alert alone must not open the store. Only the button press does, and the loop gets 20 ms
  // to carry it out.
  EXPECT_TRUE(native_.calls("showStorePage").empty());
  ASSERT_TRUE(native_.pressAlertButton(0));
  advance(20);
  const auto store = native_.calls("showStorePage");
  ASSERT_EQ(store.size(), 1u);
  EXPECT_NE(store[0].args.dump().find("123456"), std::string::npos);
  EXPECT_NE(store[0].args.dump().find("com.vantrel.quiz"), std::string::npos);
}

TEST_F(ForceUpdateTest, RunsAgainWithoutError) {
  forceUpdate(forceUpdateContextOf(services_));
  // The player files are already gone this time. Their absence must not stop the run before it
  // closes the overlay and shows the alert.
  forceUpdate(forceUpdateContextOf(services_));
  EXPECT_EQ(native_.calls("showAlert").size(), 2u);
  EXPECT_EQ(popups->loadingCloses, 2);
  EXPECT_FALSE(has("player_profile.json"));
}

class SoundsTest : public testing::CoreFixture {
 protected:
  SoundsTest() : audio_(loop_) {
    for (const SoundEffect& effect : kSoundEffects) {
      std::filesystem::create_directories(root_ / "res/assets/sounds");
      // Copies go into the fixture's own resource folder, so a test can delete one without
      // touching the source tree.
      std::filesystem::copy_file(std::filesystem::path(VANTREL_SOURCE_DIR "/res/assets/sounds") / effect.file,
                                 root_ / "res/assets/sounds" / effect.file);
    }
  }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.find("[SOUNDS]") != std::string::npos) out.push_back(l);
    return out;
  }
  engine::RecordingAudio audio_;
};

TEST_F(SoundsTest, EffectsLoadTenMillisecondsAfterStartInOrder) {
  Sounds sounds(loop_, &audio_, files_, log());
  // Constructing Sounds only sets a timer, so until the loop has advanced no effect is loaded and
  // handle returns false.
  EXPECT_FALSE(sounds.handle("buttonDown")) << "nothing before the timer";
  advance(20);
  const auto loads = audio_.calls("loadSound");
  ASSERT_EQ(loads.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    // Comparing by index ties the loading order to the order of kSoundEffects.
    EXPECT_EQ(loads[i].file.filename(), kSoundEffects[i].file);
    EXPECT_TRUE(sounds.handle(kSoundEffects[i].name)) << kSoundEffects[i].name;
  }
  EXPECT_TRUE(warnings().empty());
}

TEST_F(SoundsTest, AMissingEffectLeavesTheOthersAndOneWarning) {
  // The file has to go before the loading timer fires, or the effect would load normally.
  std::filesystem::remove(root_ / "res/assets/sounds/win.wav");
  Sounds sounds(loop_, &audio_, files_, log());
  advance(20);
  EXPECT_FALSE(sounds.handle("win"));
  EXPECT_TRUE(sounds.handle("texteSims")) << "the effects after the failed one load too";
  EXPECT_TRUE(sounds.handle("coins"));
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_NE(warnings()[0].find("There was a fail loading the sounds :( false"), std::string::npos);
}

TEST(SoundFiles, AreShortRealSounds) {
  for (const SoundEffect& effect : kSoundEffects) {
    const auto path = std::filesystem::path(VANTREL_SOURCE_DIR "/res/assets/sounds") / effect.file;
    SCOPED_TRACE(path.string());
    const auto bytes = engine::readFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_LT(bytes->size(), 100u * 1024) << "short effects";
    if (path.extension() == ".wav") {
      // A plain PCM WAV file has a header of 44 bytes, so a longer file holds at least some sound
      // data.
      ASSERT_GT(bytes->size(), 44u);
      EXPECT_EQ(bytes->substr(0, 4), "RIFF");
      // Not silence: some sample is loud.
      int peak = 0;
      // Steps through 16-bit samples. The test on i + 1 keeps a stray last byte from being read as
      // half a sample.
      for (std::size_t i = 44; i + 1 < bytes->size(); i += 2) {
        // Samples are little-endian, low byte first. Going through unsigned char stops a byte
        // above 127 from spreading its sign into the other half: 0x11 0x27 gives 0x2711 = 10001,
        // just loud enough.
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                                      (static_cast<unsigned char>((*bytes)[i + 1]) << 8));
        // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
      }
      EXPECT_GT(peak, 10000);
    }
  }
}

class ShellFunctionsTest : public testing::CoreFixture {};

TEST_F(ShellFunctionsTest, InternetFailOpensTheMessageAndCallsBackOnceOnClose) {
  auto popups = std::make_shared<testing::FakePopups>();
  int called = 0;
  internetFail(popups.get(), [&] { ++called; });
  ASSERT_EQ(popups->opened.size(), 1u);
  EXPECT_EQ(popups->opened[0].name, "message");
  // These are text keys, not finished sentences, so the test does not depend on a language.
  EXPECT_EQ(popups->opened[0].data["popup_txt"], "error_no_internet");
  EXPECT_EQ(popups->opened[0].data["btn_txt"], "popup_ok");
  EXPECT_EQ(popups->opened[0].data["color"], "green");
  EXPECT_EQ(called, 0);
  popups->closeCurrentPopup();
  // The second close finds nothing open, so the callback must not run again.
  popups->closeCurrentPopup();
  EXPECT_EQ(called, 1);
}

TEST_F(ShellFunctionsTest, LoadFileReadsResourceJson) {
  writeResource("data/countries/country_en.json", R"({"FR": "France"})");
  writeResource("data/broken.json", "{nope");
  EXPECT_EQ(loadFile(files_, "data/countries/country_en.json"), Value({{"FR", "France"}}));
  // Undecodable and missing files give the same empty result, so a caller cannot tell them apart.
  EXPECT_FALSE(loadFile(files_, "data/broken.json"));
  EXPECT_FALSE(loadFile(files_, "data/missing.json"));
}

}  // namespace
}  // namespace vantrel
