/*
 * Gives each test working core services without real waiting or network traffic. A test prepares
 * files, HTTP answers or configuration, starts an operation and then calls advance, which moves
 * the clock and runs the loop so that pending callbacks can arrive. Log, Utils and Downloads are
 * built from the fixture's loop, files and configuration, so they are created after these and
 * released before them.
 */
#pragma once

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services.hpp"
#include "core/config.hpp"
#include "core/downloads.hpp"
#include "core/log.hpp"
#include "core/utils.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/io/files.hpp"
#include "engine/testing/fake_http.hpp"

namespace vantrel::testing {

// 1920 / 1080 is about 1.78, above the 1.72 limit, so this is the long Android class with 320 x
// 568 content.
inline engine::DeviceProfile androidPhone() {
  engine::DeviceProfile p;
  p.name = "android-long";
  p.model = "Nexus";
  p.environment = "device";
  p.pixelWidth = 1080;
  p.pixelHeight = 1920;
  return p;
}

// A fresh service set on a virtual clock, with its own resource, documents and
// temporary folders, a fake HTTP layer and captured log lines.
class CoreFixture : public ::testing::Test {
 protected:
  static constexpr std::int64_t kEpoch = 1750000000;  // June 2025

  // Members are initialised in the order they are declared, so clock_ must stay above loop_ and
  // wall_, and loop_ above http_. The process id keeps parallel test runs apart, and the counter
  // separates tests within one process.
  CoreFixture()
      : root_(std::filesystem::temp_directory_path() /
              ("vantrel-core-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))),
        loop_(clock_),
        wall_(clock_, kEpoch),
        files_(root_ / "res", root_ / "docs", root_ / "tmp"),
        http_(loop_) {
    for (const char* dir : {"res", "docs", "tmp"}) std::filesystem::create_directories(root_ / dir);
    services_.loop = &loop_;
    services_.wallClock = &wall_;
    services_.files = &files_;
    services_.http = &http_;
    // A fixed seed makes random choices repeat from run to run.
    services_.random.seed(42);
    services_.config = makeConfig(androidPhone(), "1.0");
    services_.config["debug"] = true;
    services_.log =
        std::make_unique<Log>(services_.config, loop_, [this](const std::string& line) { lines.push_back(line); });
    services_.utils = std::make_unique<Utils>(loop_, files_, *services_.log);
    services_.downloads =
        std::make_unique<Downloads>(loop_, http_, files_, services_.config, *services_.log, services_.random);
    // Drops what was logged while the services were built, so a test sees only its own lines.
    lines.clear();
  }

  // The log goes last because Utils and Downloads were both given a reference to it. The
  // error_code form of remove_all reports a failure there instead of throwing out of the
  // destructor.
  ~CoreFixture() override {
    services_.downloads.reset();
    services_.utils.reset();
    services_.log.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Runs loop frames every 1000/60 ms until ms have passed (one frame at least).
  void advance(double ms) {
    const double end = clock_.nowMs() + ms;
    do {
      // The last frame is cut short to land exactly on the end: advance(20) runs one frame at
      // about 16.7 ms and one at 20.
      clock_.set(std::min(end, clock_.nowMs() + engine::Loop::kFrameMs));
      loop_.runFrame();
    } while (clock_.nowMs() < end);
  }

  Value& config() { return services_.config; }
  Log& log() { return *services_.log; }
  Downloads& downloads() { return *services_.downloads; }
  void writeResource(const std::string& name, const std::string& content) {
    ASSERT_TRUE(engine::writeFileAtomic(root_ / "res" / name, content));
  }
  std::vector<std::string> folderEntries(const char* dir) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ / dir))
      names.push_back(e.path().filename().string());
    return names;
  }

  std::vector<std::string> lines;  // what the log printed

  std::filesystem::path root_;
  engine::VirtualClock clock_;
  engine::Loop loop_;
  engine::WallClock wall_;
  engine::Files files_;
  engine::testing::FakeHttp http_;
  Services services_;

 private:
  static std::atomic<int>& counter() {
    static std::atomic<int> n{0};
    return n;
  }
};

}  // namespace vantrel::testing
