#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "avatar/avatar_view.hpp"
#include "core/value.hpp"

namespace engine {
class App;
}

namespace vantrel {

class Log;

// Where and how large getAvatar puts a picture.
struct AvatarFrame {
  double x = 0;
  double y = 0;
  double w = AvatarView::kWidth;
};

// Draws avatar codes into callers' groups and keeps, per user, a rendered copy in
// the temporary folder, so that later drawings load one image instead of the layers.
// One per run: its marks last for the whole run.
class AvatarCache : public std::enable_shared_from_this<AvatarCache> {
 public:
  // Between placing the copy and saving it, and between saving and using it.
  static constexpr double kCopyDelay = 100;

  // Draws in the app's display and writes its copies with the app's renderer; the app
  // and the log must outlive the cache (and its copies in flight).
  AvatarCache(engine::App& app, Log& log) : app_(app), log_(log) {}

  // "cached_avatar_" + the safe form of the key + ".png", in the temporary folder.
  static std::string copyName(const std::string& key);

  // The picture in group (optional), moved and scaled by frame, or null when there is
  // neither a saved copy nor a valid code. An empty key caches nothing.
  std::shared_ptr<engine::DisplayObject> getAvatar(std::string_view code, engine::Group* group = nullptr,
                                                   const std::optional<AvatarFrame>& frame = std::nullopt,
                                                   const std::string& cacheKey = "", bool forceRefresh = false);

  // The device's frame file, read once (the editor reads its own frames from it).
  const Value& frames();
  // A view drawing at the frame file's editor scale by default.
  AvatarView& view();

  bool cached(const std::string& key) const { return flag(cached_, key); }
  bool started(const std::string& key) const { return flag(started_, key); }

 private:
  static bool flag(const std::map<std::string, bool>& marks, const std::string& key) {
    auto it = marks.find(key);
    return it != marks.end() && it->second;
  }
  std::shared_ptr<engine::DisplayObject> loadCopy(const std::string& key);
  void startCopy(std::string_view code, const std::string& key);
  bool saveCopy(const engine::DisplayObject& picture, const std::string& key);

  engine::App& app_;
  Log& log_;
  std::optional<Value> frames_;
  std::optional<AvatarView> view_;
  std::map<std::string, bool> cached_;
  std::map<std::string, bool> started_;
  // Bumped by a forced refresh, so that a copy still in flight is not used afterwards.
  std::map<std::string, unsigned> generation_;
};

}  // namespace vantrel
