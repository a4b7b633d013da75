#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/value.hpp"
#include "engine/io/files.hpp"

namespace engine {
class Display;
}

namespace vantrel {

struct ImageSize {
  double w = -1;
  double h = -1;
  bool found = false;
};

// Natural sizes of pictures on tablets, measured once per path.
class ImageSizeCache {
 public:
  // Reads the device class from config at every call.
  ImageSizeCache(const Value& config, engine::Display& display) : config_(config), display_(display) {}

  // The size of the picture ("_iPad" variant on the "ipad" class); nothing when it cannot be loaded.
  std::optional<std::pair<double, double>> getImageSize(const std::string& path, engine::Folder folder) const;
  ImageSize addToCache(const std::string& path, engine::Folder folder);
  // {-1, -1, false} at once on phones.
  ImageSize getSize(const std::string& path, engine::Folder folder);

  std::map<std::string, ImageSize> cache;

 private:
  const Value& config_;
  engine::Display& display_;
};

}  // namespace vantrel
