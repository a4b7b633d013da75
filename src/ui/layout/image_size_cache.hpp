#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/io/files.hpp"

namespace vantrel {

struct ImageSize {
  double w = -1;
  double h = -1;
  bool found = false;
};

// Natural sizes of pictures on tablets, measured once per path.
class ImageSizeCache {
 public:
  // The size of the picture ("_iPad" variant on the "ipad" class); nothing when it cannot be loaded.
  std::optional<std::pair<double, double>> getImageSize(const std::string& path, engine::Folder folder) const;
  ImageSize addToCache(const std::string& path, engine::Folder folder);
  // {-1, -1, false} at once on phones.
  ImageSize getSize(const std::string& path, engine::Folder folder);

  std::map<std::string, ImageSize> cache;
};

// The installed cache, made on first use.
ImageSizeCache& imageSizeCache();

}  // namespace vantrel
