/*
 * Keeps the first answer in memory, because giving it also writes the marker: a second look at the
 * folder would find the file and say no.
 */
#include "scenes/home/first_play.hpp"

#include "core/log.hpp"
#include "engine/io/files.hpp"

namespace vantrel {

bool FirstPlay::isFirstPlay() {
  if (answer_) return *answer_;
  answer_ = !files_.exists(kMarkerFile, engine::Folder::Documents);
  if (!files_.write(kMarkerFile, kMarkerText, engine::Folder::Documents))
    log_.write("HOME", std::string("The marker file ") + kMarkerFile + " could not be written", 3);
  return *answer_;
}

}  // namespace vantrel
