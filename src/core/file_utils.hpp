#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/io/files.hpp"

namespace vantrel {

// Whether the named file can be read in the folder. On Apple devices (config) a
// resource image (".png"/".jpg") is taken as present without opening it.
bool fileExists(const engine::Files& files, const Value& config, const std::string& name,
                engine::Folder folder = engine::Folder::Resource);

// The decoded content of a file; nothing when it is missing, under 5 bytes or not JSON.
std::optional<Value> loadJSON(const engine::Files& files, const std::string& name,
                              engine::Folder folder = engine::Folder::Documents);

// Replaces the file with the JSON text of the value (atomically); false when it cannot be written.
bool saveJSON(const engine::Files& files, const Value& value, const std::string& name,
              engine::Folder folder = engine::Folder::Documents);

// Deletes a file of the documents folder; a missing file is no error.
void removeFile(const engine::Files& files, const std::string& name);

}  // namespace vantrel
