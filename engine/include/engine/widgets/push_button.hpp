#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/display_object.hpp"
#include "engine/io/files.hpp"
#include "engine/widgets/widget_context.hpp"

namespace engine {

class Text;

struct PushButtonOptions {
  std::string name;
  double x = 0, y = 0;
  double width = 0, height = 0;  // 0: the default picture's size, else 100 x 40
  double anchorX = 0.5, anchorY = 0.5;

  // Pictures; when defaultFile is empty, a shape is drawn instead (unless textOnly).
  std::string defaultFile;
  std::string overFile;
  Folder folder = Folder::Resource;
  // The shape: a rectangle, rounded when cornerRadius > 0.
  double cornerRadius = 0;
  Color fillDefault{1, 1, 1, 1};
  Color fillOver{0.8, 0.8, 0.8, 1};
  Color strokeDefault{0, 0, 0, 0};
  Color strokeOver{0, 0, 0, 0};
  double strokeWidth = 0;
  bool textOnly = false;  // only the label

  std::string label;
  Color labelColorDefault{0, 0, 0, 1};
  Color labelColorOver{0, 0, 0, 0.5};
  double labelXOffset = 0, labelYOffset = 0;
  std::string labelAlign = "center";  // "left", "center", "right"
  std::string font;
  double fontSize = 14;

  bool isEnabled = true;

  // Every phase ("began", "moved", "ended", "cancelled"); target is the
  // button. Calling a parent group's takeFocus from here hands the touch over
  // (the button then hears "cancelled").
  std::function<bool(const TouchEvent&)> onEvent;
  std::function<void(const TouchEvent&)> onPress;
  // Only for a touch that ends inside the button.
  std::function<void(const TouchEvent&)> onRelease;
};

// A button drawn from two pictures or a shape, with a label. The button keeps
// the touch it began with until it ends, is cancelled or is taken away.
class PushButton : public Group {
 public:
  using DisplayObject::setProperty;
  // Inserted into parent (the stage when null).
  static std::shared_ptr<PushButton> create(const WidgetContext& context, Group* parent,
                                            const PushButtonOptions& options);

  const std::string& label() const;
  void setLabel(const std::string& text);
  Text* labelText() const { return label_.get(); }
  bool isEnabled() const { return enabled_; }
  // A disabled button ignores touches; one disabled mid-touch releases nothing.
  void setEnabled(bool enabled);
  void setFillColor(Color normal, Color over);
  void setStrokeColor(Color normal, Color over);
  // True while a touch that began on it is held inside.
  bool isPressed() const { return pressed_; }
  void setAnchor(double ax, double ay);

  double width() const override { return options_.width; }
  double height() const override { return options_.height; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  bool setProperty(const std::string& key, double value) override;

  const PushButtonOptions& options() const { return options_; }

 private:
  PushButton(const WidgetContext& context, const PushButtonOptions& options);
  void build();
  void layout();
  void showOver(bool over);
  bool onTouch(const TouchEvent& event);
  bool inside(const TouchEvent& event) const;

  Display& display_;
  TouchInput& input_;
  PushButtonOptions options_;
  std::shared_ptr<DisplayObject> hitArea_;
  std::shared_ptr<DisplayObject> normal_, over_;  // pictures; or normal_ alone as the shape
  std::shared_ptr<Text> label_;
  bool enabled_ = true;
  bool tracking_ = false;  // a touch began here and is still ours
  bool pressed_ = false;
  int touchId_ = 0;
};

}  // namespace engine
