/*
 * Runs a whole App for a test in its own temporary folder, on a virtual clock and with fake HTTP,
 * audio and native services. Touches and keys are handed to the app and then followed by one frame
 * interval of virtual time, so a test sees their effect when the call returns. Frames are not
 * drawn as they run; a picture is rendered when a screenshot asks for one.
 */
#include "engine/testing/harness.hpp"

#include <unistd.h>
#include <atomic>
#include <stdexcept>

#include "engine/media/recording_audio.hpp"
#include "engine/native/fake_native.hpp"
#include "engine/testing/fake_http.hpp"

namespace engine::testing {

namespace fs = std::filesystem;

namespace {

fs::path freshFolder() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, the counter keeps harnesses within one
  // process apart. An earlier process may have had the same id, so leftovers are removed before
  // the folder is made.
  const fs::path base =
      fs::temp_directory_path() / ("vantrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(base);
  fs::create_directories(base);
  return base;
}

DisplaySettings defaultSettings(const DeviceProfile& device) {
  DisplaySettings s;
  // Phones: the tall phone content; tablets: the tablet content.
  if (device.model.rfind("iPad", 0) == 0) {
    s.contentWidth = 768;
    s.contentHeight = 1024;
  }
  s.imageSuffix = {{"@2x", 1.2}};
  return s;
}

}  // namespace

Harness::Harness(const HarnessOptions& options) : root_(freshFolder()) {
  documents_ = root_ / "documents";
  temporary_ = root_ / "temporary";
  fs::create_directories(documents_);
  fs::create_directories(temporary_);
  const ResourceFolders resources = options.resourceFolders.empty() ? root_ / "resources" : options.resourceFolders;
  fs::create_directories(resources.top());

  const auto device = findDeviceProfile(options.device);
  if (!device) throw std::invalid_argument("unknown device " + options.device);
  AppOptions o;
  o.device = *device;
  o.settings = options.settings ? *options.settings : defaultSettings(*device);
  o.resourceFolders = resources;
  o.documentsDir = documents_;
  o.temporaryDir = temporary_;
  o.renderer = options.software ? RendererKind::Software : RendererKind::Null;
  o.outputWidth = options.outputWidth;
  o.outputHeight = options.outputHeight;
  o.virtualClock = true;
  o.renderEveryFrame = false;
  o.makeHttp = [](Loop& loop) { return std::make_unique<FakeHttp>(loop); };
  o.makeAudio = [](Loop& loop) { return std::make_unique<RecordingAudio>(loop); };
  o.makeNative = [](Loop& loop) { return std::make_unique<FakeNative>(loop); };
  app_ = std::make_unique<App>(o);
}

Harness::~Harness() {
  // The app goes before its folders, so nothing in it still works with files that are being
  // deleted.
  app_.reset();
  std::error_code ec;
  // The error code form is used because an exception must not leave a destructor.
  fs::remove_all(root_, ec);
}

void Harness::advance(double ms) {
  VirtualClock& clock = *app_->virtualClock();
  const double target = clock.nowMs() + ms;
  // Frames fall on the 60 Hz grid of the clock.
  double next = (static_cast<long>(clock.nowMs() / Loop::kFrameMs) + 1) * Loop::kFrameMs;
  // The first frame is the next grid point after the current time. From 20 ms with ms = 20, one
  // frame runs at about 33.3 and the clock then stops at 40, between frames. The small margin
  // keeps a frame that falls on the target from being lost to rounding.
  while (next <= target + 1e-9) {
    clock.set(next);
    app_->frame();
    next += Loop::kFrameMs;
  }
  clock.set(target);
}

void Harness::touch(const std::string& phase, double x, double y, int id) {
  app_->input().touch(phase, x, y, id);
  advance(Loop::kFrameMs);
}

void Harness::tap(double x, double y) {
  touch("began", x, y);
  touch("ended", x, y);
}

void Harness::drag(double x0, double y0, double x1, double y1, int steps) {
  touch("began", x0, y0);
  // The last move lands exactly on the end point: four steps from 0 to 100 give 25, 50, 75 and
  // 100. With steps = 0 the loop does not run, so nothing is divided by zero.
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    touch("moved", x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
  }
  touch("ended", x1, y1);
}

void Harness::key(const std::string& keyName) {
  app_->loop().emitKey(keyName, "down");
  app_->loop().emitKey(keyName, "up");
  advance(Loop::kFrameMs);
}

bool Harness::screenshot(const fs::path& path) {
  app_->renderer().render(display().stage(), display().settings());
  const auto pixels = app_->renderer().readPixels();
  return pixels && pixels->savePng(path.string());
}

std::shared_ptr<DisplayObject> Harness::find(const std::string& name) const {
  return app_->display().stage().findByName(name);
}

}  // namespace engine::testing
