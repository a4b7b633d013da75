/*
 * Places a text and an icon as one centred pair: the text moves right by half the icon width, and
 * the icon is set from the text's measured width.
 */
#include "ui/widgets/iconed_txt.hpp"

#include "core/text_source.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<IconedTxt> IconedTxt::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<IconedTxt>();
  self->frame_ = frame.is_object() ? frame : Value::object();
  Value& f = self->frame_;
  auto text = uiKit::createText(ui, textFor(ui.texts, widgetValues::text(f, "text")), f, nullptr, parent);
  const double wt = text->width();
  Value icn = field(f, "icn").is_object() ? f["icn"] : Value::object();
  auto n = [&](const char* key) { return widgetValues::number(icn, key).value_or(0); };
  text->x += n("w") / 2 + n("offset_x");
  // With centred anchors, a text 80 wide at 100 and an icon 20 wide, the text goes to 110 and the
  // icon to 60. offset_x cancels out here, so it moves the text alone.
  icn["x"] = text->x + n("x") - n("offset_x") - wt / 2 - n("w") / 2;
  icn["y"] = text->y + n("y") - n("offset_y");
  f["icn"] = icn;
  Value copy = icn;
  self->icon_ = uiKit::createImage(ui, copy, parent).image;
  self->text_ = text;
  return self;
}

void IconedTxt::destroy() {
  if (auto* i = icon_.get()) i->removeSelf();
  if (auto* t = text_.get()) t->removeSelf();
}

}  // namespace vantrel
