#pragma once

#include <functional>
#include <string>

#include "core/color_transitions.hpp"
#include "core/value.hpp"
#include "engine/io/files.hpp"
#include "engine/io/http.hpp"

namespace vantrel {

class Log;
class TextSource;

// The state the shared helpers keep for the whole run: the scene registry, the
// pull-to-refresh flag and the colour transitions. The helpers themselves are
// free functions (file_utils, downloads, times, numbers, ids, placeholders, ...).
class Utils {
 public:
  // Reads the scene registry "data/scenes.json"; a missing or broken one is logged
  // and leaves the registry empty.
  Utils(engine::Loop& loop, const engine::Files& files, Log& log);

  Value sceneNames = Value::object();  // scene name -> module path
  bool refreshing = false;             // set by pull-to-refresh while it runs
  ColorTransitions colors;
};

// Removes a display object when it is still there; nothing otherwise.
void removeElement(const engine::Handle<engine::DisplayObject>& element);

// The text of the frame's `text` ("" when it has none).
std::string getText(const TextSource* texts, const Value& frame);

// POSTs the file's bytes to url; the listener receives the answer. Nothing happens
// when the file cannot be read. The parameters are not sent (they may hold tokens).
void uploadImage(const engine::Files& files, engine::Http& http, Log& log, const std::string& name,
                 engine::Folder folder, const std::string& url,
                 std::function<void(const engine::HttpResponse&)> listener, const Value& parameters = {});

}  // namespace vantrel
