/*
 * Shows a picture chosen by the frame's path: a file directly, a URL behind a placeholder until
 * its download ends, or the placeholder itself. create() stores the frame and calls build(), and
 * refresh() either rebuilds for a new path or adjusts the picture on show. Downloads finish later,
 * so build() and destroy() both advance a generation number that the completion handler compares
 * with its own.
 */
#include "ui/widgets/image_widget.hpp"

#include <filesystem>

#include "core/collections.hpp"
#include "core/downloads.hpp"
#include "core/ids.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/core/wall_clock.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/picture_names.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

ImageWidget::Kind ImageWidget::kindOf(const std::string& path) {
  // The prefix is tested first, so a URL ending in ".png" is still a Url. The endings are
  // case-sensitive; an empty path or "a.PNG" gives Placeholder.
  if (path.rfind("http", 0) == 0) return Kind::Url;
  if (endsWith(path, ".png") || endsWith(path, ".jpg")) return Kind::File;
  return Kind::Placeholder;
}

std::string ImageWidget::downloadName(const UiContext& ui, const std::string& url, const std::string& id) {
  // The same id gives the same stem on each call, while an empty id gets a new one each time.
  const std::string stem = id.empty() ? guid(ui.random, ui.app.wallClock().now()) : safeFileName(id);
  const std::string ext = endsWith(url, ".png") ? ".png" : ".jpg";
  return "download_" + stem + ext;
}

std::shared_ptr<ImageWidget> ImageWidget::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  std::shared_ptr<ImageWidget> self(new ImageWidget(ui));
  self->frame_ = frame.is_object() ? frame : Value::object();
  if (parent) self->masterGroup_ = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  self->build();
  return self;
}

void ImageWidget::showPlaceholder(bool logIt) {
  if (logIt) ui_.log.write("IMAGE", "Picture is placeholder", 1);
  // The folder is replaced in a copy, because build() still reads the download's folder from the
  // frame itself.
  Value copy = frame_;
  copy["dir"] = "rsc";
  const std::string own = widgetValues::text(frame_, "placeholder");
  const Value& configured = field(ui_.config, "defaultPlaceholder");
  // The frame's own placeholder wins over the configured one, and the fixed path serves when
  // neither is given.
  copy["path"] =
      !own.empty() ? Value(own) : (configured.is_string() ? configured : Value("assets/generic/unknown_cover.png"));
  image_ = uiKit::createImage(ui_, copy, masterGroup_.get()).image;
}

void ImageWidget::build() {
  ++builds_;
  const unsigned generation = ++generation_;
  const std::string path = widgetValues::text(frame_, "path");
  switch (kindOf(path)) {
    case Kind::File: {
      Value copy = frame_;
      image_ = uiKit::createImage(ui_, copy, masterGroup_.get()).image;
      return;
    }
    case Kind::Placeholder:
      showPlaceholder(true);
      return;
    case Kind::Url:
      break;
  }
  showPlaceholder(false);
  const std::string id = widgetValues::text(frame_, "id");
  const std::string name = downloadName(ui_, path, id);
  // Drops the prefix, so "download_42.png" leaves "42.png".
  imageId_ = name.substr(std::string("download_").size());
  const engine::Folder folder = uiKit::folderOf(frame_);
  const bool throwaway = id.empty();  // a guid name is never asked for again
  std::weak_ptr<ImageWidget> weak = weak_from_this();
  // The handler may run after the widget is gone, when ui_ can no longer be reached, so the file
  // access is captured on its own.
  const engine::Files* files = &ui_.app.files();
  if (!ui_.downloads) return;  // no network: the placeholder stays
  ui_.downloads->loadFile(name, folder, path,
                          [weak, generation, name, folder, throwaway, files](const DownloadResult&) {
                            auto self = weak.lock();
                            if (!self || self->generation_ != generation) {
                              // Nobody will show it; a guid-named file would only pile up.
                              if (throwaway) {
                                std::error_code ec;
                                std::filesystem::remove(files->folder(folder) / name, ec);
                              }
                              return;
                            }
                            if (auto* placeholder = self->image_.get()) placeholder->removeSelf();
                            self->image_ = {};
                            // The picture is created from the frame, so the path must name the
                            // downloaded file by then. The new path is stored even if the parent
                            // group has gone.
                            self->frame_["path"] = name;
                            engine::Group* parent = self->masterGroup_.get();
                            if (!parent) return;
                            Value copy = self->frame_;
                            self->image_ = uiKit::createImage(self->ui_, copy, parent).image;
                          });
}

void ImageWidget::refresh(const Value& data) {
  if (!data.is_object()) return;
  if (data.contains("path") && data["path"] != field(frame_, "path")) {
    extend(frame_, data);
    // The old picture must go before build() overwrites image_, or it would stay in the group with
    // no handle to remove it.
    destroy();
    build();
    return;
  }
  // Same picture: only its display properties change, and only when they differ.
  // The frame's `w` and `h` are layout geometry, not properties of the picture: on
  // tablets the picture keeps its own size, which the layout's scaled size is not.
  engine::DisplayObject* shown = image_.get();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() == "path") continue;
    // The value is kept even when no picture is on show, so a later build or a finishing download
    // still uses it.
    frame_[it.key()] = *it;
    // Texts, objects and nulls stop at the frame. Booleans are set on each refresh, since the
    // comparison below covers numbers alone.
    if (!shown || !(it->is_number() || it->is_boolean())) continue;
    if (auto now = shown->getProperty(it.key()); now && it->is_number() && *now == it->get<double>()) continue;
    shown->setProperty(it.key(), *it);
  }
}

void ImageWidget::destroy() {
  // Makes a download still running stale, so its handler cannot bring a picture back after this
  // call.
  ++generation_;
  if (auto* shown = image_.get()) shown->removeSelf();
  image_ = {};
}

}  // namespace vantrel
