#pragma once

#include <memory>
#include <string>

#include "engine/display/image.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A picture from the resources, a URL (downloaded behind a placeholder) or a
// placeholder, by the frame's `path`.
class ImageWidget : public Widget, public std::enable_shared_from_this<ImageWidget> {
 public:
  enum class Kind { File, Url, Placeholder };
  static Kind kindOf(const std::string& path);
  // "download_" + the safe form of id (a fresh guid without one) + ".png" or ".jpg".
  static std::string downloadName(const UiContext& ui, const std::string& url, const std::string& id);

  static std::shared_ptr<ImageWidget> create(const UiContext& ui, const Value& frame, engine::Group* parent);

  engine::DisplayObject* element() const override { return image_.get(); }
  std::string type() const override { return "image"; }
  bool hasRefresh() const override { return true; }
  // Another path rebuilds; the same path or none (tweened values) only sets
  // the given display properties, so a refresh without change does no work.
  void refresh(const Value& data) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;

  const Value& frame() const { return frame_; }
  const std::string& imageId() const { return imageId_; }
  int builds() const { return builds_; }

 private:
  explicit ImageWidget(const UiContext& ui) : ui_(ui) {}
  void build();
  void showPlaceholder(bool logIt);

  UiContext ui_;
  Value frame_;
  engine::Handle<engine::Group> masterGroup_;
  engine::Handle<engine::Image> image_;
  std::string imageId_;
  unsigned generation_ = 0;  // a download started for an older build draws nothing
  int builds_ = 0;
};

}  // namespace vantrel
