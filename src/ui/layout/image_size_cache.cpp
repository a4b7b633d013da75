/*
 * Answers a picture's natural size from a cache keyed by path, loading the bitmap on a miss just
 * to measure it.
 */
#include "ui/layout/image_size_cache.hpp"

#include "core/numbers.hpp"
#include "engine/display/bitmap.hpp"
#include "engine/display/display.hpp"

namespace vantrel {

std::optional<std::pair<double, double>> ImageSizeCache::getImageSize(const std::string& path,
                                                                      engine::Folder folder) const {
  const std::string name = field(config_, "buffer") == "ipad" ? addImageSuffix(path, "_iPad") : path;
  auto bitmap = display_.loadBitmap(name, folder);
  if (!bitmap) return std::nullopt;
  std::pair<double, double> size{bitmap->width(), bitmap->height()};
  display_.forgetBitmap(name, folder);  // measured only; drawing loads it again
  return size;
}

ImageSize ImageSizeCache::addToCache(const std::string& path, engine::Folder folder) {
  if (path.empty()) return {};
  ImageSize entry;
  // A failed load is stored as well, as {-1, -1, false}, so a missing picture is not tried again
  // at every call.
  if (auto size = getImageSize(path, folder)) entry = {size->first, size->second, true};
  // The key is the path without the "_iPad" suffix, because getSize() searches with the plain
  // path.
  cache[path] = entry;
  return entry;
}

ImageSize ImageSizeCache::getSize(const std::string& path, engine::Folder folder) {
  // Tested before the cache, so stored sizes are not used while the tablet setting is off.
  if (!presentAndNotFalse(config_, "tablet")) return {};
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  return addToCache(path, folder);
}

}  // namespace vantrel
