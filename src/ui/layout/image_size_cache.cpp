#include "ui/layout/image_size_cache.hpp"

#include "core/numbers.hpp"
#include "core/services.hpp"
#include "engine/display/bitmap.hpp"
#include "ui/ui_app.hpp"

namespace vantrel {

std::optional<std::pair<double, double>> ImageSizeCache::getImageSize(const std::string& path,
                                                                      engine::Folder folder) const {
  const std::string name = field(services().config, "buffer") == "ipad" ? addImageSuffix(path, "_iPad") : path;
  engine::Display& display = uiApp().display();
  auto bitmap = display.loadBitmap(name, folder);
  if (!bitmap) return std::nullopt;
  std::pair<double, double> size{bitmap->width(), bitmap->height()};
  display.forgetBitmap(name, folder);  // measured only; drawing loads it again
  return size;
}

ImageSize ImageSizeCache::addToCache(const std::string& path, engine::Folder folder) {
  if (path.empty()) return {};
  ImageSize entry;
  if (auto size = getImageSize(path, folder)) entry = {size->first, size->second, true};
  cache[path] = entry;
  return entry;
}

ImageSize ImageSizeCache::getSize(const std::string& path, engine::Folder folder) {
  if (!presentAndNotFalse(services().config, "tablet")) return {};
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  return addToCache(path, folder);
}

ImageSizeCache& imageSizeCache() {
  auto& s = services();
  if (!s.imageSizeCache) s.imageSizeCache = std::make_shared<ImageSizeCache>();
  return *s.imageSizeCache;
}

}  // namespace vantrel
