/*
 * Connects element type names to the create functions of the widget classes. The WidgetTypes
 * constructor calls installWidgets after it has entered the same names with empty factories, and
 * each add here replaces one of those. Later, whoever looks up a type through find gets the lambda
 * stored here and calls it with the context, frame, parent group and font size.
 */
#include "ui/widgets/widgets.hpp"

#include "ui/widgets/arc.hpp"
#include "ui/widgets/avatar.hpp"
#include "ui/widgets/checkbox.hpp"
#include "ui/widgets/circle.hpp"
#include "ui/widgets/custom_switch.hpp"
#include "ui/widgets/iconed_txt.hpp"
#include "ui/widgets/image_widget.hpp"
#include "ui/widgets/paragraph.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/rich_button.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/spinner_widget.hpp"
#include "ui/widgets/state_image.hpp"
#include "ui/widgets/textfield_widget.hpp"
#include "ui/widgets/touchzone.hpp"

namespace vantrel {

// Runs while the WidgetTypes object is still in its constructor. That works because its map is
// already built by then and nothing but add is used. Adding a name twice keeps the later builder.
void installWidgets(WidgetTypes& types) {
  // The two button types pass the font size on; the other builders take the argument, because
  // WidgetFactory demands it, and ignore it. The returned pointer to the concrete class is
  // converted to a Widget pointer by the factory type.
  types.add("spec_btn", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double> size) {
    return SpecialButton::create(ui, frame, parent, size);
  });
  types.add("rich_btn", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double> size) {
    return RichButton::create(ui, frame, parent, size);
  });
  types.add("avatar", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return Avatar::create(ui, frame, parent);
  });
  types.add("touchzone", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return Touchzone::create(ui, frame, parent);
  });
  types.add("checkbox", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return Checkbox::create(ui, frame, parent);
  });
  types.add("switch", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return CustomSwitch::create(ui, frame, parent);
  });
  // The key is the layout's name for the element and need not equal the widget's own type(), which
  // is "textField" here. Lookups in WidgetTypes go by the key, with exact spelling and case.
  types.add("text_field", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return TextfieldWidget::create(ui, frame, parent);
  });
  types.add("image", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return ImageWidget::create(ui, frame, parent);
  });
  types.add("circle", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return Circle::create(ui, frame, parent);
  });
  types.add("iconed_txt", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return IconedTxt::create(ui, frame, parent);
  });
  types.add("spinner", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return SpinnerWidget::create(ui, frame, parent);
  });
  types.add("arc", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return Arc::create(ui, frame, parent);
  });
  types.add("paragraph", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return Paragraph::create(ui, frame, parent);
  });
  types.add("progress_bar", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return ProgressBar::create(ui, frame, parent);
  });
  // A new type needs an add like these; listing its name in the WidgetTypes constructor alone
  // makes it known, but find still answers null.
  types.add("stateImage", [](const UiContext& ui, const Value& frame, engine::Group* parent, std::optional<double>) {
    return StateImage::create(ui, frame, parent);
  });
}

}  // namespace vantrel
