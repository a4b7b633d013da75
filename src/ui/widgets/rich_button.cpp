/*
 * Builds a list row as one group holding a background, a text, an arrow and an icon, then forwards
 * clicks and state changes to the background button. create() lays the caller's sub-frames over
 * scaled defaults and inserts the background first. refresh() later folds new properties into the
 * txtFrame_ kept from creation, and takeFocus() passes a touch on to the enclosing list.
 */
#include "ui/widgets/rich_button.hpp"

#include "core/collections.hpp"
#include "core/log.hpp"
#include "core/text_source.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/image_widget.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

// `own` is laid over the defaults, which come in by value and so can be changed here. An `own`
// that is not an object leaves them as they are.
Value merged(Value defaults, const Value& own) {
  if (own.is_object()) extend(defaults, own);
  return defaults;
}

}  // namespace

std::shared_ptr<RichButton> RichButton::create(const UiContext& ui, const Value& frame, engine::Group* parent,
                                               std::optional<double> fontSize) {
  auto self = std::make_shared<RichButton>(ui);
  self->info_ = frame.is_object() ? frame : Value::object();
  self->newFontSize_ = fontSize;
  if (parent) self->parent_ = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  const Value& f = self->info_;
  double scale = ui.screens.symbol("GAME_SCALE");
  // A scale of 0 or less would collapse the default offsets and sizes below; with 2, the text
  // starts at x 100 in size 32.
  if (scale <= 0) scale = 1;
  const double w = widgetValues::number(f, "w").value_or(0);
  const double h = widgetValues::number(f, "h").value_or(0);
  Value groupFrame = Value::object();
  for (const char* key : {"x", "y", "w", "h", "alpha"}) {
    if (f.contains(key)) groupFrame[key] = f[key];
  }
  auto group = uiKit::createGroup(ui, groupFrame, parent);
  self->group_ = group;

  Value btn = merged({{"x", 0}, {"y", 0}, {"anchorX", 0}, {"anchorY", 0}, {"w", w}, {"h", h}}, field(f, "btn"));
  // A "path" makes the background a plain image and leaves button_ null, which is why the
  // forwarding methods test it.
  if (btn.contains("path")) {
    self->background_ = uiKit::createImage(ui, btn, group.get()).image;
  } else {
    self->button_ = SpecialButton::create(ui, btn, group.get(), fontSize);
  }

  self->txtFrame_ = merged({{"x", 50 * scale},
                            {"y", h / 2 - 1},
                            {"fontSize", 16 * scale},
                            {"font", "b"},
                            {"color", {1, 1, 1}},
                            {"align", "left"},
                            {"anchorX", 0}},
                           field(f, "txt"));
  self->txt_ = uiKit::createText(ui, textFor(ui.texts, widgetValues::text(self->txtFrame_, "text")), self->txtFrame_,
                                 nullptr, group.get());

  // The arrow's picture comes from the "path" in rightIcn, else from the row's own "path", else
  // the stock arrow; "none" leaves arrow_ empty.
  const Value ownPath = field(f, "path");
  Value right = merged({{"x", w - 20 * scale},
                        {"y", h / 2},
                        {"w", 6 * scale},
                        {"h", 12 * scale},
                        {"path", ownPath.is_string() ? ownPath : Value("assets/generic/icn_arrow.png")}},
                       field(f, "rightIcn"));
  if (right["path"] != "none") self->arrow_ = uiKit::createImage(ui, right, group.get()).image;

  Value icn =
      merged({{"x", 20 * scale}, {"y", 0}, {"anchorY", 0}, {"w", 27 * scale}, {"h", 42 * scale}}, field(f, "icn"));
  if (icn.contains("path")) self->icon_ = ImageWidget::create(ui, icn, group.get());
  return self;
}

void RichButton::refresh(const Value& data) {
  auto* t = txt_.get();
  if (!t || !data.is_object()) return;
  // Merging first means that data with just a color keeps the earlier text key, which is then
  // looked up again below.
  extend(txtFrame_, data);
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() != "text" && (it->is_number() || it->is_boolean())) t->setProperty(it.key(), *it);
  }
  if (auto c = uiKit::colorOf(field(data, "color"))) t->setFillColor(c->r, c->g, c->b, c->a);
  t->setText(textFor(ui_.texts, widgetValues::text(txtFrame_, "text")));
}

void RichButton::onClick(EventHandler handler) {
  if (button_) button_->onClick(std::move(handler));
}
void RichButton::enable() {
  if (button_) button_->enable();
}
void RichButton::disable(double alpha) {
  if (button_) button_->disable(alpha);
}
void RichButton::show() {
  if (button_) button_->show();
}
void RichButton::hide() {
  if (button_) button_->hide();
}
void RichButton::toggle() {
  if (button_) button_->toggle();
}

void RichButton::takeFocus(const engine::TouchEvent& event) {
  engine::Group* parent = parent_.get();
  const std::string kind = parent ? widgetValues::text(parent->fields, "_type") : std::string();
  ui_.log.write("RICHBTN", "Take focus " + kind, 1);
  // Having a takeFocus function is not enough: the parent must also be marked as a scroll view or
  // table view in its "_type" field.
  if (parent && parent->takeFocus && (kind == "scrollview" || kind == "tableview")) parent->takeFocus(event);
}

}  // namespace vantrel
