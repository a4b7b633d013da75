#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/display/image.hpp"
#include "engine/io/files.hpp"
#include "engine/widgets/widget_context.hpp"

namespace engine {

struct SpinnerOptions {
  std::string name;
  double x = 0, y = 0;
  double width = 0, height = 0;  // 0: the frame's own size
  // The sheet; or, when null, the picture `path` taken whole as one frame.
  std::shared_ptr<ImageSheet> sheet;
  std::string path;
  Folder folder = Folder::Resource;
  std::size_t startFrame = 0;  // from 0
  std::size_t count = 0;       // frames of the animation; 0: the rest of the sheet
  // One frame: turns deltaAngle degrees every incrementEvery ms. Several:
  // steps to the next frame every incrementEvery ms.
  double deltaAngle = 10;
  double incrementEvery = 20;
};

// An activity indicator drawn from an image sheet and driven by the loop's timers.
class Spinner : public Group {
 public:
  static std::shared_ptr<Spinner> create(const WidgetContext& context, Group* parent, const SpinnerOptions& options);

  void start();
  void stop();
  bool isSpinning() const { return timer_ != 0; }
  std::size_t currentFrame() const { return current_; }
  // The turning picture (rotation mode) or the picture of the current frame.
  DisplayObject* picture() const;
  bool isRotating() const { return frames_.size() == 1; }

 private:
  Spinner(const WidgetContext& context, const SpinnerOptions& options);
  void build();
  void advance();

  Loop& loop_;
  Display& display_;
  SpinnerOptions options_;
  std::vector<std::shared_ptr<Image>> frames_;
  std::size_t current_ = 0;
  TimerId timer_ = 0;
};

}  // namespace engine
