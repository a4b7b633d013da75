#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app.hpp"

namespace engine::testing {

struct HarnessOptions {
  std::string device = "iphone5";
  bool software = true;   // false: null renderer
  int outputWidth = 320;  // headless output, content-sized by default
  int outputHeight = 568;
  ResourceFolders resourceFolders;  // empty: a fresh folder of the harness
  // Overrides of the display settings (default: content of the device class).
  std::optional<DisplaySettings> settings;
};

// A headless app on the virtual clock, with recording stand-ins for HTTP,
// audio and native dialogs, and a fresh documents and temporary folder that
// are removed afterwards.
class Harness {
 public:
  explicit Harness(const HarnessOptions& options = {});
  ~Harness();

  App& app() { return *app_; }
  Loop& loop() { return app_->loop(); }
  Display& display() { return app_->display(); }
  Group& stage() { return app_->display().stage(); }
  const std::filesystem::path& documents() const { return documents_; }
  const std::filesystem::path& temporary() const { return temporary_; }

  // Runs frames every 1000/60 ms until ms have passed.
  void advance(double ms);
  // Content coordinates. A tap is a short touch; each step runs a frame.
  void tap(double x, double y);
  void touch(const std::string& phase, double x, double y, int id = 0);
  void drag(double x0, double y0, double x1, double y1, int steps = 8);
  void key(const std::string& keyName);
  bool screenshot(const std::filesystem::path& path);
  std::shared_ptr<DisplayObject> find(const std::string& name) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path documents_;
  std::filesystem::path temporary_;
  std::unique_ptr<App> app_;
};

}  // namespace engine::testing
