#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"

namespace engine {

// The read-only description of a skeleton, as loaded from its file (see
// docs/skeleton_format.md). Lengths are already multiplied by the load scale.
// Coordinates follow the display: y grows downwards, degrees turn clockwise.

struct BoneData {
  std::string name;
  int parent = -1;  // index of an earlier bone; -1 for a root
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

// A picture placed in its bone's frame; (x, y) is the picture's centre.
struct RegionAttachment {
  std::string name;
  std::string image;  // relative to the skeleton file's folder
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;

  // Attachment frame -> bone frame.
  Affine localTransform() const;
};

struct SlotData {
  std::string name;
  int bone = 0;
  Color colour;
  int attachment = -1;  // set-up attachment, index into attachments; -1 for none
  std::vector<RegionAttachment> attachments;

  int findAttachment(const std::string& attachmentName) const;
};

enum class Curve { Linear, Stepped };

struct Keyframe {
  double time = 0;
  // rotate: angle; translate and scale: x, y; colour: r, g, b, a; attachment: index (-1 none)
  std::array<double, 4> values{};
  Curve curve = Curve::Linear;
};

enum class TimelineKind { Rotate, Translate, Scale, Colour, Attachment };

struct Timeline {
  TimelineKind kind = TimelineKind::Rotate;
  int target = 0;              // bone index, or slot index for colour and attachment
  std::vector<Keyframe> keys;  // sorted by time, never empty

  // The values at a time: held before the first and after the last key.
  std::array<double, 4> sample(double time) const;
};

struct SkeletonAnimation {
  std::string name;
  double duration = 0;  // time of the last key
  std::vector<Timeline> timelines;
};

struct SkeletonData {
  std::string folder;           // of the skeleton file, relative to the resource folder ("" at its top)
  std::vector<BoneData> bones;  // parents come before their children
  std::vector<SlotData> slots;  // in drawing order, bottom first
  std::vector<SkeletonAnimation> animations;

  int findBone(const std::string& name) const;
  int findSlot(const std::string& name) const;
  const SkeletonAnimation* findAnimation(const std::string& name) const;
  // An attachment's picture, relative to the resource folder.
  std::string imagePath(const RegionAttachment& attachment) const;
};

struct SkeletonError {
  enum class Kind { MissingFile, NotJson, BadContent };
  Kind kind = Kind::BadContent;
  std::string message;
};

// Either the data or why there is none.
struct SkeletonLoad {
  std::shared_ptr<const SkeletonData> data;
  std::optional<SkeletonError> error;
  explicit operator bool() const { return data != nullptr; }
};

// Reads skeleton files; every length of the file is multiplied by `scale`.
class SkeletonJson {
 public:
  explicit SkeletonJson(const Files& files) : files_(files) {}

  double scale = 1;

  // A skeleton file of the resource folder, by its name there.
  SkeletonLoad readSkeletonData(const std::string& path) const;
  // An already parsed file whose pictures lie relative to `folder`.
  SkeletonLoad readSkeletonData(const Json& root, const std::string& folder) const;

 private:
  const Files& files_;
};

}  // namespace engine
