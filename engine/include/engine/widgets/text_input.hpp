#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"

namespace engine {

class Display;
class TextField;

// The keyboard side of text fields: which field has the keyboard focus, and
// the entry points the platform's key events feed. It also keeps the overlay,
// a layer of the stage kept in front of everything, where text fields draw
// themselves so that they lie above every display object and are hit first.
class TextInput {
 public:
  TextInput(Loop& loop, Display& display);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  Loop& loop() { return loop_; }
  Display& display() { return display_; }
  Group& overlay() { return *overlay_; }

  // Null drops the focus. The field that loses it hears "ended", the one that
  // gains it "began".
  void setFocus(TextField* field);
  TextField* focus() const;
  bool hasFocus() const { return focus() != nullptr; }

  // Typed text (UTF-8) for the focused field; false when no field has focus.
  bool insertText(const std::string& utf8);
  // Deletes the last character of the focused field.
  bool backspace();
  // The return key.
  bool submit();

  // Told true when a field takes the focus and false when none has it; the
  // app turns the platform's text input (and on-screen keyboard) on and off here.
  void setActiveHook(std::function<void(bool)> hook) { activeHook_ = std::move(hook); }

  // Brings the overlay to the front and lays every field's picture over its
  // place; runs once a frame by itself.
  void update();

 private:
  friend class TextField;
  void add(const std::shared_ptr<TextField>& field);

  Loop& loop_;
  Display& display_;
  std::shared_ptr<Group> overlay_;
  Handle<TextField> focus_;
  struct Entry {
    std::weak_ptr<TextField> field;
    std::weak_ptr<Group> face;
  };
  std::vector<Entry> fields_;
  ListenerId frameListener_ = 0;
  bool active_ = false;
  std::function<void(bool)> activeHook_;
};

}  // namespace engine
