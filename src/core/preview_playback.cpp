/*
 * Builds two calls that share a record of the sound being played: play streams a file and notes
 * its handle and channel, stop uses them to end and dispose of it. Both keep a reference to the
 * services, which must outlive them.
 */
#include "core/preview_playback.hpp"

#include <memory>

#include "core/core_services.hpp"
#include "engine/io/files.hpp"
#include "engine/media/audio.hpp"

namespace vantrel {

namespace {

struct Playing {
  engine::SoundHandle handle = 0;
  int channel = 0;
};

}  // namespace

PreviewPlayback previewPlayback(CoreServices& s) {
  // Shared, so that copies of the two functions still see the same sound.
  auto playing = std::make_shared<Playing>();
  return {
      .play =
          [&s, playing](const std::string& file) {
            if (!s.audio || !s.files) return;
            const auto path = s.files->pathFor(file, engine::Folder::Temporary);
            const auto handle = path ? s.audio->loadStream(*path) : std::nullopt;
            if (!handle) return;
            playing->handle = *handle;
            playing->channel = s.audio->play(*handle);
          },
      .stop =
          [&s, playing] {
            // Handle 0 means that nothing plays, which makes a second stop harmless.
            if (!s.audio || !playing->handle) return;
            s.audio->stop(playing->channel);
            s.audio->dispose(playing->handle);
            *playing = {};
          },
  };
}

}  // namespace vantrel
