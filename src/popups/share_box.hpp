#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

class Checkbox;
class LocalStorage;
class SceneFiller;

// The share check box of a result card ("share_fb_checkbox" beside "share_fb_text",
// flipped by "share_fb_touchzone"). A linked player finds it ticked; an unticked
// choice is kept for autoCheckSeconds after it was made, then it ticks again.
class ShareBox {
 public:
  // keyPrefix: "fb_round", "fb_endmatch" or "fb_levelup" (keys _checked and _lastcheck).
  ShareBox(LocalStorage& settings, std::string keyPrefix, std::int64_t autoCheckSeconds);

  // From the layout state: flipped once for a linked player, then unticked by a
  // recent unticked choice or when the thing was shared already; placed left of the text.
  void setUp(SceneFiller& filler, bool linked, bool alreadyShared, std::int64_t now);
  // A tap on the zone: flips the box and remembers the choice and its time.
  void flip(std::int64_t now);
  bool checked() const;

 private:
  LocalStorage& settings_;
  std::string checkedKey_, timeKey_;
  std::int64_t autoCheckSeconds_;
  Checkbox* box_ = nullptr;
};

}  // namespace vantrel
