/*
 * Routes typed characters, backspace and submit to the text field that has focus, and keeps the
 * fields' pictures in step with the display tree. Edits change the field's text, redraw it and
 * then fire its event, so a listener sees the finished state. On each frame, update raises the
 * overlay, drops fields that were removed, moves the other faces and reports a change of active
 * focus to the hook.
 */
#include "engine/widgets/text_input.hpp"

#include "engine/display/display.hpp"
#include "engine/widgets/text_field.hpp"
#include "widget_support.hpp"

namespace engine {

namespace {

// Continuation bytes are left out, so "é" (C3 A9) counts as one character.
std::size_t countCharacters(const std::string& utf8) {
  std::size_t n = 0;
  for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

TextInput::TextInput(Loop& loop, Display& display) : loop_(loop), display_(display), overlay_(display.newGroup()) {
  overlay_->name = "overlay";
  frameListener_ = loop_.addFrameListener([this](const FrameEvent&) { update(); });
}

TextInput::~TextInput() {
  loop_.removeFrameListener(frameListener_);
  if (!overlay_->isRemoved()) overlay_->removeSelf();
}

TextField* TextInput::focus() const { return focus_.get(); }

void TextInput::add(const std::shared_ptr<TextField>& field) { fields_.push_back({field, field->face_}); }

void TextInput::setFocus(TextField* field) {
  TextField* old = focus();
  if (old == field) return;
  // Set before the events go out, so that a listener which moves the focus again isn't overwritten
  // afterwards.
  focus_ =
      field ? Handle<TextField>(std::static_pointer_cast<TextField>(field->shared_from_this())) : Handle<TextField>();
  if (old) {
    old->redraw();
    old->fire({"ended", old->text_, "", "", 0, 0, old});
  }
  // The "ended" listener may have moved the focus elsewhere.
  if (field && focus() == field) {
    field->redraw();
    field->fire({"began", field->text_, "", "", 0, 0, field});
  }
  update();
}

bool TextInput::insertText(const std::string& utf8) {
  TextField* field = focus();
  if (!field) return false;
  const std::string accepted = field->filter(utf8);
  if (accepted.empty()) return true;
  // The listener may remove the field; this keeps it alive until the call returns.
  const auto keep = field->shared_from_this();
  UserInputEvent event{"editing", field->text_ + accepted, field->text_, accepted, countCharacters(field->text_), 0,
                       field};
  field->text_ = event.text;
  field->redraw();
  field->fire(std::move(event));
  return true;
}

bool TextInput::backspace() {
  TextField* field = focus();
  if (!field) return false;
  if (field->text_.empty()) return true;
  const auto keep = field->shared_from_this();
  std::string text = field->text_;
  // Back over the continuation bytes to the start of the last character.
  std::size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  const std::string old = text;
  // For "aé" the cut moves from byte 2 back to byte 1, so "a" stays.
  text.erase(cut);
  UserInputEvent event{"editing", text, old, "", countCharacters(text), 1, field};
  field->text_ = text;
  field->redraw();
  field->fire(std::move(event));
  return true;
}

bool TextInput::submit() {
  TextField* field = focus();
  if (!field) return false;
  const auto keep = field->shared_from_this();
  field->fire({"submitted", field->text_, "", "", 0, 0, field});
  return true;
}

void TextInput::update() {
  if (!overlay_->isRemoved() && overlay_->parent()) {
    const Group& stage = *overlay_->parent();
    // Objects added to the stage since the last frame may lie above the overlay, so it is put back
    // on top.
    if (stage.numChildren() > 0 && stage.children().back() != overlay_) overlay_->toFront();
  }
  // The index moves on only when the entry stays, because erase shifts the next one into its
  // place.
  for (std::size_t i = 0; i < fields_.size();) {
    auto field = widgets::liveOrNull(fields_[i].field);
    if (!field) {
      // The field left the tree: its picture goes too.
      if (auto face = fields_[i].face.lock(); face && !face->isRemoved()) face->removeSelf();
      fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    field->follow();
    ++i;
  }
  const bool active = hasFocus();
  if (active != active_) {
    active_ = active;
    if (activeHook_) loop_.guard([&] { activeHook_(active); }, "text input");
  }
}

}  // namespace engine
