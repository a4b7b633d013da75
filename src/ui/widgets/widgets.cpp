#include "ui/widgets/widgets.hpp"

#include "ui/widgets/arc.hpp"
#include "ui/widgets/avatar.hpp"
#include "ui/widgets/checkbox.hpp"
#include "ui/widgets/circle.hpp"
#include "ui/widgets/custom_switch.hpp"
#include "ui/widgets/iconed_txt.hpp"
#include "ui/widgets/image.hpp"
#include "ui/widgets/paragraph.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/rich_button.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/spinner.hpp"
#include "ui/widgets/state_image.hpp"
#include "ui/widgets/textfield.hpp"
#include "ui/widgets/touchzone.hpp"

namespace vantrel {

void installWidgets(WidgetTypes& types) {
  types.add("spec_btn", [](const Value& frame, engine::Group* parent, std::optional<double> size) {
    return SpecialButton::create(frame, parent, size);
  });
  types.add("rich_btn", [](const Value& frame, engine::Group* parent, std::optional<double> size) {
    return RichButton::create(frame, parent, size);
  });
  types.add("avatar", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Avatar::create(frame, parent);
  });
  types.add("touchzone", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Touchzone::create(frame, parent);
  });
  types.add("checkbox", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Checkbox::create(frame, parent);
  });
  types.add("switch", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return CustomSwitch::create(frame, parent);
  });
  types.add("text_field", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Textfield::create(frame, parent);
  });
  types.add("image", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Image::create(frame, parent);
  });
  types.add("circle", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Circle::create(frame, parent);
  });
  types.add("iconed_txt", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return IconedTxt::create(frame, parent);
  });
  types.add("spinner", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Spinner::create(frame, parent);
  });
  types.add("arc", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Arc::create(frame, parent);
  });
  types.add("paragraph", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return Paragraph::create(frame, parent);
  });
  types.add("progress_bar", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return ProgressBar::create(frame, parent);
  });
  types.add("stateImage", [](const Value& frame, engine::Group* parent, std::optional<double>) {
    return StateImage::create(frame, parent);
  });
}

}  // namespace vantrel
