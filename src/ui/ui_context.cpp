/*
 * Turns a service set into the UiContext that layout-built objects receive, refusing a set without
 * app, layout store or log.
 */
#include "ui/ui_context.hpp"

#include <stdexcept>

#include "app/services.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "ui/layout/image_size_cache.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

UiContext uiContextOf(Services& s) {
  if (!s.app || !s.screens || !s.log) {
    throw std::logic_error("a UI context needs the engine app, the layout store and the log");
  }
  // Both are stored in the set, so later contexts share them.
  if (!s.imageSizeCache) s.imageSizeCache = std::make_shared<ImageSizeCache>(s.config, s.app->display());
  if (!s.widgetTypes) s.widgetTypes = std::make_shared<WidgetTypes>();
  // Filled by position: the order must follow the fields of UiContext.
  return UiContext{*s.app,      s.config,   *s.log,  *s.screens,  *s.imageSizeCache, *s.widgetTypes,        s.random,
                   s.textInput, s.fd.get(), s.texts, s.wallClock, s.downloads.get(), s.avatarPictures.get()};
}

}  // namespace vantrel
