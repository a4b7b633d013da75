#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

// One category of music of the catalogue, built from a backend Playlist record.
class Playlist {
 public:
  Playlist() = default;
  // The icon address and the default animation come from the config.
  Playlist(const Value& record, const Value& config);

  std::string objectId;
  std::string label;  // names the icon folder; the key of the catalogue merge
  std::string title;
  std::vector<std::string> countries;  // two-letter codes, or "all"
  bool isDefault = false;              // the backend's `default`: free, may be drawn for a round
  bool online = false;
  double price = 0;
  double price_multiplicator = 1;  // set by the category screen; prices use `price`
  std::vector<std::string> anims;
  std::string picto;
  long long iconVersion = 1;
  std::string preview;

  // The id of the icon in the image cache: "picto_<label>_v<iconVersion>".
  std::string getImageId() const;
  // One of the loading animations, drawn uniformly.
  std::string getAnimation(std::mt19937_64& random) const;
  const std::string& getPicto() const { return picto; }
  // Nothing to fetch per category: succeeds on the next turn.
  void download(Deferred deferred, engine::Loop& loop) const;

  bool offeredIn(const std::string& country) const;
  // The record form (the backend's member names).
  Value toValue() const;
};

}  // namespace vantrel
