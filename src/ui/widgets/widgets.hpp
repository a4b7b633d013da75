#pragma once

#include "ui/widgets/widget.hpp"

namespace vantrel {

// Adds the builders of the widget classes to the table.
void installWidgets(WidgetTypes& types);

}  // namespace vantrel
