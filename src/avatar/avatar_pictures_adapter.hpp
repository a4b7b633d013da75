#pragma once

#include <memory>
#include <string>

#include "avatar/avatar_cache.hpp"
#include "ui/widgets/avatar.hpp"

namespace vantrel {

// The avatar widget's view of the avatar pictures, over the run's cache.
class AvatarPicturesAdapter final : public AvatarPictures {
 public:
  explicit AvatarPicturesAdapter(std::shared_ptr<AvatarCache> cache) : cache_(std::move(cache)) {}

  bool isValidCode(const std::string& code) const override;
  // frame: {x, y, w}; an empty objectId caches nothing.
  std::shared_ptr<engine::DisplayObject> getAvatar(const std::string& code, engine::Group& group, const Value& frame,
                                                   const std::string& objectId) override;

  const std::shared_ptr<AvatarCache>& cache() const { return cache_; }

 private:
  std::shared_ptr<AvatarCache> cache_;
};

// The run's avatar pictures over a new cache drawing in the app, which other screens
// share through the adapter (the composition root keeps it in the app's set).
std::shared_ptr<AvatarPicturesAdapter> makeAvatarPictures(engine::App& app, Log& log);

}  // namespace vantrel
