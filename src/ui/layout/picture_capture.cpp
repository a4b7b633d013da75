/*
 * Resolves the temporary path before rendering the object, so nothing is drawn when there is no
 * place to save it.
 */
#include "ui/layout/picture_capture.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"

namespace vantrel {

bool captureToTemporary(engine::App& app, Log& log, const engine::DisplayObject& object, const std::string& name,
                        const std::string& tag) {
  const auto target = app.files().pathFor(name, engine::Folder::Temporary);
  // A missing path and a failed capture both leave bitmap null and share one message.
  auto bitmap = target ? app.renderer().captureObject(object, app.display().settings()) : nullptr;
  if (!bitmap) {
    log.write(tag, "Cannot capture the picture for " + name, 2);
    return false;
  }
  if (!bitmap->savePng(target->string())) {
    log.write(tag, "Cannot write " + name, 2);
    return false;
  }
  return true;
}

}  // namespace vantrel
