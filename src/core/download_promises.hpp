#pragma once

#include <string>

#include "core/promise.hpp"
#include "engine/io/files.hpp"

namespace vantrel {

class Downloads;

// Promise stages around loadFile (35 s) and downloadFile (30 s): they succeed
// with the file name, or fail with the reason of the download.
Executor loadPromise(Downloads& downloads, const std::string& url, const std::string& name, engine::Folder folder);
Executor downloadPromise(Downloads& downloads, const std::string& url, const std::string& name, engine::Folder folder);

}  // namespace vantrel
