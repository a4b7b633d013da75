#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/display_object.hpp"
#include "engine/widgets/text_input.hpp"

namespace engine {

class Rect;
class Text;

// phase "began" (focus gained), "editing" (text changed by typing),
// "submitted" (return key), "ended" (focus lost).
struct UserInputEvent {
  std::string phase;
  std::string text;               // the field's text now
  std::string oldText;            // editing: the text before
  std::string newCharacters;      // editing: what was added
  std::size_t startPosition = 0;  // editing: characters before the change
  std::size_t numDeleted = 0;
  TextField* target = nullptr;
};

struct TextFieldOptions {
  std::string name;
  double x = 0, y = 0;
  double width = 200, height = 30;
  double anchorX = 0.5, anchorY = 0.5;
  std::string text;
  std::string placeholder;
  std::string font;
  double fontSize = 15;
  std::string align = "left";  // "left", "center", "right"
  bool isSecure = false;
  // "default", "number", "decimal", "phone", "url", "email", "no-emoji".
  std::string inputType = "default";
  std::string returnKey = "done";
  bool hasBackground = true;
  Color textColor{0, 0, 0, 1};
  Color placeholderColor{0.6, 0.6, 0.6, 1};
  std::function<void(const UserInputEvent&)> listener;
};

// A one-line text input drawn by the engine. The field itself is an empty
// group at its place in the tree (position, visibility and removal follow it
// there); its picture lives in the text input's overlay, laid over that place
// each frame, clipped by the clips of the field's ancestors.
class TextField : public Group {
 public:
  using DisplayObject::setProperty;
  static std::shared_ptr<TextField> create(TextInput& input, Group* parent, const TextFieldOptions& options);

  const std::string& text() const { return text_; }
  // Sets the text without an "editing" event.
  void setText(const std::string& text);
  // What the field shows: dots for a secure field, the placeholder when empty.
  std::string displayedText() const;
  const std::string& placeholder() const { return options_.placeholder; }
  void setPlaceholder(const std::string& text);
  bool isSecure() const { return options_.isSecure; }
  void setSecure(bool secure);
  const std::string& inputType() const { return options_.inputType; }
  void setInputType(const std::string& type) { options_.inputType = type; }
  const std::string& returnKey() const { return options_.returnKey; }
  void setReturnKey(const std::string& key) { options_.returnKey = key; }
  const std::string& align() const { return options_.align; }
  void setAlign(const std::string& align);
  void setFont(const std::string& font, double size);
  double fontSize() const { return options_.fontSize; }
  void setTextColor(Color color);
  bool hasBackground() const { return options_.hasBackground; }
  void setHasBackground(bool on);
  void setListener(std::function<void(const UserInputEvent&)> listener) { options_.listener = std::move(listener); }

  bool hasFocus() const { return input_.focus() == this; }
  // The drawn picture in the overlay.
  Group& face() { return *face_; }
  // Keeps only what the input type allows (and no control characters).
  std::string filter(const std::string& utf8) const;

  double width() const override { return options_.width; }
  double height() const override { return options_.height; }
  // The box, around the anchor point (the field has no children of its own).
  Bounds localBounds() const override;
  void setWidth(double w) override;
  void setHeight(double h) override;
  bool setProperty(const std::string& key, double value) override;

 private:
  friend class TextInput;
  TextField(TextInput& input, const TextFieldOptions& options);
  void build();
  void redraw();
  void follow();  // lays the picture over the field's place
  void fire(UserInputEvent event);

  TextInput& input_;
  TextFieldOptions options_;
  std::string text_;
  std::shared_ptr<Group> face_;
  std::shared_ptr<Rect> background_;
  std::shared_ptr<Group> inner_;  // clips the text to the box
  std::shared_ptr<Text> label_;
  std::shared_ptr<Rect> caret_;
};

}  // namespace engine
