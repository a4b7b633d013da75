/*
 * Loads the scene registry and offers small helpers for display objects, frame texts and file
 * uploads. The helpers keep no state of their own; everything they use is passed in.
 */
#include "core/utils.hpp"

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "core/text_source.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

Utils::Utils(engine::Loop& loop, const engine::Files& files, Log& log) : colors(loop) {
  const auto text = files.read("data/scenes.json", engine::Folder::Resource);
  // A missing file and a parse failure both become null, so the object check below covers them
  // along with JSON of the wrong shape.
  const Value registry = text ? engine::parseJson(*text).value_or(Value()) : Value();
  if (registry.is_object()) {
    sceneNames = registry;
  } else {
    log.write("UTILS", "The scene registry data/scenes.json is missing or broken", 4);
  }
}

void removeElement(const engine::Handle<engine::DisplayObject>& element) {
  if (auto* object = element.get()) object->removeSelf();
}

std::string getText(const TextSource* texts, const Value& frame) {
  const Value& text = field(frame, "text");
  if (text.is_null()) return "";
  // A text that is not a string is converted first, so the number 5 is looked up as "5".
  return textFor(texts, valueToText(text));
}

void uploadImage(const engine::Files& files, engine::Http& http, Log& log, const std::string& name,
                 engine::Folder folder, const std::string& url,
                 std::function<void(const engine::HttpResponse&)> listener, const Value& /*parameters*/) {
  const auto bytes = files.read(name, folder);
  // The listener is not called in this case, so a caller cannot wait on it.
  if (!bytes) return;
  log.write("IMGUPLOAD", "Upload of " + name + " starts", 2);
  engine::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers["Content-Type"] = "multipart/form-data";
  request.body = *bytes;
  // The wrapper owns the listener until the answer arrives and accepts an empty one.
  http.request(std::move(request), [listener = std::move(listener)](const engine::HttpResponse& response) {
    if (listener) listener(response);
  });
}

}  // namespace vantrel
