/*
 * Draws an avatar either from its layers or from a saved picture of an earlier drawing. The first
 * keyed drawing from layers also places a second, smaller copy on the stage; after one delay it is
 * saved, and after another it is removed and marked usable. Later calls with that key load the
 * file and fall back to the layers if loading fails. Three maps by key hold the state: copy
 * started, copy usable, and a generation number that tells stale copies apart.
 */
#include "avatar/avatar_cache.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "ui/layout/picture_capture.hpp"
#include "ui/widgets/picture_names.hpp"

namespace vantrel {

std::string AvatarCache::copyName(const std::string& key) { return "cached_avatar_" + safeFileName(key) + ".png"; }

// The first call loads the frame file and later ones return the same value. view() goes through
// here for its scale, so making the view can also trigger the load.
const Value& AvatarCache::frames() {
  if (!frames_) {
    frames_ = avatarFiles::loadFrames(app_.files(), app_.display().device(), log_);
  }
  return *frames_;
}

AvatarView& AvatarCache::view() {
  if (!view_) view_.emplace(app_.display(), log_, avatarFiles::editorScale(frames()));
  return *view_;
}

std::shared_ptr<engine::DisplayObject> AvatarCache::getAvatar(std::string_view code, engine::Group* group,
                                                              const std::optional<AvatarFrame>& frame,
                                                              const std::string& cacheKey, bool forceRefresh) {
  const bool keyed = !cacheKey.empty();
  if (forceRefresh && keyed) {
    cached_[cacheKey] = false;
    ++generation_[cacheKey];
  }
  std::shared_ptr<engine::DisplayObject> picture;
  // A saved copy is found by key alone and the code is not compared, so a caller whose code
  // changed under the same key must pass forceRefresh to avoid the old picture.
  if (keyed && cached(cacheKey)) picture = loadCopy(cacheKey);
  if (!picture && view().avatar_model.isValidCode(code)) {
    picture = view().getAvatarFromCode(code, 1);
    if (picture && keyed && !started(cacheKey)) startCopy(code, cacheKey);
  }
  if (!picture) return nullptr;
  if (group) group->insert(picture);
  if (frame) {
    picture->x = frame->x;
    picture->y = frame->y;
    picture->xScale = picture->yScale = frame->w / AvatarView::kWidth;
  }
  return picture;
}

std::shared_ptr<engine::DisplayObject> AvatarCache::loadCopy(const std::string& key) {
  engine::Display& display = app_.display();
  auto bitmap = display.loadBitmap(copyName(key), engine::Folder::Temporary);
  if (!bitmap) {
    log_.write("AVATAR", "Cannot load " + copyName(key) + ", drawing the layers", 2);
    return nullptr;
  }
  // The whole bitmap is stretched to the full avatar width, so the smaller saved copy takes the
  // same space as a fresh drawing and the frame scaling in getAvatar suits both.
  auto image =
      engine::Image::create(bitmap, {0, 0, bitmap->width(), bitmap->height()}, AvatarView::kWidth, AvatarView::kWidth);
  image->name = "cached_avatar";
  display.stage().insert(image);
  return image;
}

void AvatarCache::startCopy(std::string_view code, const std::string& key) {
  engine::App& app = app_;
  auto copy = view().getAvatarFromCode(code, 1);
  if (!copy) return;
  // Half size, top-left at the origin, behind everything the player sees.
  copy->name = "avatar_copy";
  copy->xScale = copy->yScale = 0.5;
  copy->x = copy->y = AvatarView::kWidth * 0.5 / 2;
  app.display().stage().insert(0, copy);
  started_[key] = true;

  // The timers hold only weak references, since the cache or the stage picture may be gone when
  // they fire.
  std::weak_ptr<AvatarCache> weak = weak_from_this();
  engine::Handle<engine::Group> handle = copy;
  // Example: a copy starts at generation 0 and a forced refresh raises the number to 1; when the
  // copy finishes, 0 no longer matches 1 and it stays unused.
  const unsigned generation = generation_[key];
  app.loop().performWithDelay(kCopyDelay, [weak, handle, key, generation] {
    auto self = weak.lock();
    engine::Group* picture = handle.get();
    if (!self || !picture) return;
    const bool saved = self->saveCopy(*picture, key);
    self->app_.loop().performWithDelay(kCopyDelay, [weak, handle, key, generation, saved] {
      if (auto* p = handle.get()) p->removeSelf();
      auto again = weak.lock();
      // A copy that was not written, or that a forced refresh made stale, is never used.
      if (again && saved && again->generation_[key] == generation) again->cached_[key] = true;
    });
  });
}

bool AvatarCache::saveCopy(const engine::DisplayObject& picture, const std::string& key) {
  const std::string name = copyName(key);
  if (!captureToTemporary(app_, log_, picture, name, "AVATAR")) return false;
  // A picture of that name drawn before is stale now.
  app_.display().forgetBitmap(name, engine::Folder::Temporary);
  return true;
}

}  // namespace vantrel
