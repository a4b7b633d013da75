#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/display/display.hpp"
#include "engine/widgets/push_button.hpp"
#include "engine/widgets/table_view.hpp"
#include "engine/widgets/text_field.hpp"
#include "ui/ui_context.hpp"

namespace vantrel::uiKit {

// Colours are lists of three (or four, with alpha) components from 0 to 1.
std::optional<engine::Color> colorOf(const Value& value);
// `dir`: "doc" documents, "tmp" temporary, anything else the resource folder.
engine::Folder folderOf(const Value& frame);

struct ImageResult {
  std::shared_ptr<engine::Image> image;
  bool found = false;  // false: a stand-in picture is shown
};
// On tablets the picture's own size replaces the frame's `w` and `h` (the frame is changed).
ImageResult createImage(const UiContext& ui, Value& frame, engine::Group* parent = nullptr);

// A layout's mask picture from the resources: on tablets its "_iPad" variant;
// without one the base picture stands in, scaled up as the layout's sizes are (as a
// picture without a tablet variant is drawn at the scaled size). Null when missing.
std::shared_ptr<engine::Mask> createMask(const UiContext& ui, const std::string& path);

// A group that hands touches turning into drags on to its parent's takeFocus.
std::shared_ptr<engine::Group> createGroup(const UiContext& ui, const Value& frame, engine::Group* parent);

// A filled arc from startAngle over endAngle degrees (clockwise, 0 to the right),
// anchored at its top-left; fields _xM and _yM hold its width and height. Null
// when the angles differ by less than 1.
std::shared_ptr<engine::Polygon> drawArc(const UiContext& ui, double startAngle, double endAngle, double radius = 10,
                                         std::optional<engine::Color> colour = std::nullopt);

std::shared_ptr<engine::TextField> createTextField(const UiContext& ui, const Value& frame,
                                                   engine::Group* parent = nullptr);

std::shared_ptr<engine::Rect> createRect(const UiContext& ui, const Value& frame, engine::Group* parent);

// fontSize: a font-group size, which wins over fitting and cutting.
std::shared_ptr<engine::Text> createText(const UiContext& ui, const std::string& text, const Value& frame,
                                         engine::Group* parentObject = nullptr, engine::Group* group = nullptr,
                                         std::optional<double> fontSize = std::nullopt);

struct ButtonHandlers {
  std::function<void(const engine::TouchEvent&)> onRelease;
  std::function<bool(const engine::TouchEvent&)> onEvent;
};
std::shared_ptr<engine::PushButton> createButton(const UiContext& ui, const Value& frame,
                                                 engine::Group* parent = nullptr, const ButtonHandlers& handlers = {});

// The nine-slice image of a "slice" frame, placed at its x and y.
std::shared_ptr<engine::Group> sliceImage(const UiContext& ui, const Value& frame, engine::Group* parent = nullptr);

struct ListResult {
  std::shared_ptr<engine::TableView> list;
  std::shared_ptr<engine::Image> background;  // under the list, when the frame has one
};
ListResult createList(const UiContext& ui, const Value& frame, engine::Group* parent,
                      std::function<void(const engine::RowRenderEvent&)> onRowRender = {},
                      std::function<void(const engine::RowTouchEvent&)> onRowTouch = {});

// The picture's size fitted inside W x H, proportions kept, with the two
// centring offsets (zero or negative). Nothing when it cannot be loaded.
struct Fit {
  double x = 0, y = 0, w = 0, h = 0;
};
std::optional<Fit> aspectRatio(const UiContext& ui, const std::string& path, engine::Folder folder, double W, double H);

// The font of a layout font key (through `fd` once it exists).
std::string fontOf(const UiContext& ui, const Value& key);
// Text fitting as the kit uses it (customText): the fitted size, and the text cut with "...".
double fitFontSize(const UiContext& ui, const std::string& text, const std::string& font, double width, double fontSize,
                   double fontSizeMin);
std::string threeDotsText(const UiContext& ui, const std::string& text, double width, const std::string& font,
                          double fontSize);

}  // namespace vantrel::uiKit
