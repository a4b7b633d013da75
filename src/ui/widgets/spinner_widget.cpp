/*
 * Translates a layout frame into the options of the engine's spinner and cuts its image sheet into
 * frames. create() settles the size first, because a missing sheet description is derived from it,
 * then computes the frame rectangles and builds the spinner. start() and stop() do nothing when
 * the spinner handle is empty.
 */
#include "ui/widgets/spinner_widget.hpp"

#include <algorithm>

#include "engine/app.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<SpinnerWidget> SpinnerWidget::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<SpinnerWidget>();
  self->frame_ = frame.is_object() ? frame : Value::object();
  Value& f = self->frame_;
  const double width = widgetValues::number(f, "width").value_or(widgetValues::number(f, "w").value_or(0));
  const double height = widgetValues::number(f, "height").value_or(widgetValues::number(f, "h").value_or(0));
  // Without a sheet description the whole picture counts as a single frame of the spinner's own
  // size. It is stored in frame_, so frame() returns it too.
  if (!field(f, "sheet").is_object()) {
    f["sheet"] = {{"width", width},
                  {"height", height},
                  {"numFrames", 1},
                  {"sheetContentWidth", width},
                  {"sheetContentHeight", height}};
  }
  const Value& sheet = f["sheet"];
  const int fw = static_cast<int>(widgetValues::number(sheet, "width").value_or(width));
  const int fh = static_cast<int>(widgetValues::number(sheet, "height").value_or(height));
  const int count = std::max(1, static_cast<int>(widgetValues::number(sheet, "numFrames").value_or(1)));
  const int contentW = static_cast<int>(widgetValues::number(sheet, "sheetContentWidth").value_or(fw));
  // The checks avoid dividing by a zero width and keep at least one frame per row, since the loop
  // below divides by perRow.
  const int perRow = fw > 0 ? std::max(1, contentW / fw) : 1;
  std::vector<engine::PixelRect> frames;
  // Frames run left to right, then down. With frames 32 wide in a sheet 128 wide, perRow is 4 and
  // i = 5 starts at x 32 in the second row.
  for (int i = 0; i < count; ++i) frames.push_back({(i % perRow) * fw, (i / perRow) * fh, fw, fh});

  engine::App& app = ui.app;
  engine::SpinnerOptions o;
  o.name = widgetValues::text(f, "_name");
  o.path = widgetValues::text(f, "path");
  if (fw > 0 && fh > 0) o.sheet = app.display().newImageSheet(o.path, engine::Folder::Resource, frames);
  o.width = width;
  o.height = height;
  // The layout counts frames from 1 and the engine option from 0: 3 becomes 2, while 0 or less
  // becomes 0.
  o.startFrame = static_cast<std::size_t>(std::max(1.0, widgetValues::number(f, "startFrame").value_or(1)) - 1);
  o.deltaAngle = widgetValues::number(f, "deltaAngle").value_or(10);
  o.incrementEvery = widgetValues::number(f, "incrementEvery").value_or(20);
  o.x = widgetValues::number(f, "x").value_or(0);
  o.y = widgetValues::number(f, "y").value_or(0);
  self->spinner_ = engine::Spinner::create(app, parent, o);
  return self;
}

void SpinnerWidget::start() {
  if (auto* s = spinner_.get()) s->start();
}

void SpinnerWidget::stop() {
  if (auto* s = spinner_.get()) s->stop();
}

}  // namespace vantrel
