/*
 * Maps element types to their builders. The constructor enters the known names with empty
 * factories first and installs the builders second; the other order would wipe them.
 */
#include "ui/widgets/widget.hpp"

#include "ui/widgets/widgets.hpp"

namespace vantrel {

WidgetTypes::WidgetTypes() {
  for (const char* type : {"spec_btn", "rich_btn", "image", "stateImage", "checkbox", "iconed_txt", "paragraph", "arc",
                           "text_field", "spinner", "touchzone", "avatar", "circle", "progress_bar", "switch"}) {
    factories_[type] = nullptr;
  }
  installWidgets(*this);
}

void WidgetTypes::add(const std::string& type, WidgetFactory factory) { factories_[type] = std::move(factory); }

bool WidgetTypes::isWidgetType(const std::string& type) const { return factories_.count(type) > 0; }

const WidgetFactory* WidgetTypes::find(const std::string& type) const {
  auto it = factories_.find(type);
  // A known type with an empty factory gives null just like an unknown one; isWidgetType tells the
  // two apart.
  return it != factories_.end() && it->second ? &it->second : nullptr;
}

}  // namespace vantrel
