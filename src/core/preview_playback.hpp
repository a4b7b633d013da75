#pragma once

#include <functional>
#include <string>

namespace vantrel {

struct CoreServices;

// One song preview at a time, streamed from the temporary folder: the pair of calls
// the screens that play previews are handed. Playing again stops nothing by itself;
// callers stop first.
struct PreviewPlayback {
  std::function<void(const std::string& file)> play;
  std::function<void()> stop;
};

// Over the set's audio and files; both calls do nothing where the set has neither.
PreviewPlayback previewPlayback(CoreServices& s);

}  // namespace vantrel
