/*
 * Reads a skeleton description from JSON into SkeletonData and answers lookups on it. The text
 * goes from a resource path through readFile and parseJson to a Reader, which takes bones, then
 * slots, then animations. Each stage turns names into indexes of the lists built before it, so
 * that order must hold. Reader methods return false on a fault, and the first fault becomes the
 * error of the load, which then carries no data.
 */
#include "engine/media/skeleton_data.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine {

Affine RegionAttachment::localTransform() const {
  return Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(scaleX, scaleY);
}

// Gives the first match or -1. The reader refuses duplicate names within a slot, so there is at
// most one match after loading.
int SlotData::findAttachment(const std::string& attachmentName) const {
  for (std::size_t i = 0; i < attachments.size(); ++i)
    if (attachments[i].name == attachmentName) return static_cast<int>(i);
  return -1;
}

std::array<double, 4> Timeline::sample(double time) const {
  // The last key at or before `time`.
  auto after =
      std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Keyframe& key) { return t < key.time; });
  // Before the first key, that key's values hold. The list must not be empty, which
  // Reader::timeline ensures.
  if (after == keys.begin()) return keys.front().values;
  // Of several keys at the same time the last in the list is taken, so a pair of them makes a
  // jump.
  const Keyframe& key = *(after - 1);
  // Attachment values are indexes, and blending two of them would name some third picture.
  if (after == keys.end() || key.curve == Curve::Stepped || kind == TimelineKind::Attachment) return key.values;
  const Keyframe& next = *after;
  const double span = next.time - key.time;
  // Keys at 0 and 2 with values 10 and 30 give f = 0.25 at time 0.5, hence 15.
  const double f = span > 0 ? (time - key.time) / span : 1;
  std::array<double, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = key.values[i] + (next.values[i] - key.values[i]) * f;
  return out;
}

int SkeletonData::findBone(const std::string& name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int>(i);
  return -1;
}

const SkeletonAnimation* SkeletonData::findAnimation(const std::string& name) const {
  for (const auto& animation : animations)
    if (animation.name == name) return &animation;
  return nullptr;
}

std::string SkeletonData::imagePath(const RegionAttachment& attachment) const {
  // The folder "hero" and the image "images/arm.png" give "hero/images/arm.png". Without a folder,
  // the added slash would turn the path into an absolute one.
  return folder.empty() ? attachment.image : folder + "/" + attachment.image;
}

namespace {

// Walks one file and keeps the first fault with where it was found.
class Reader {
 public:
  explicit Reader(double scale) : scale_(scale) {}

  std::optional<std::string> error;

  // Returns false so that a caller can report a fault and give up in one statement.
  bool fail(const std::string& where, const std::string& what) {
    if (!error) error = where + ": " + what;
    return false;
  }

  bool number(const Json& object, const char* key, double fallback, double& out, const std::string& where) {
    const auto it = object.find(key);
    // A key set to null is treated like a missing one and takes the fallback.
    if (it == object.end() || it->is_null()) {
      out = fallback;
      return true;
    }
    if (!it->is_number()) return fail(where, std::string("\"") + key + "\" must be a number");
    out = it->get<double>();
    if (!std::isfinite(out)) return fail(where, std::string("\"") + key + "\" must be finite");
    return true;
  }

  bool length(const Json& object, const char* key, double& out, const std::string& where) {
    if (!number(object, key, 0, out, where)) return false;
    // Scaling happens here, for lengths alone; angles and scale factors are read with number and
    // stay as written. With a scale of 0.5 an x of 40 becomes 20.
    out *= scale_;
    return true;
  }

  // A missing optional text leaves out untouched, so callers put their default there first, as
  // curve and attachment do.
  bool text(const Json& object, const char* key, std::string& out, const std::string& where, bool required) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
      if (required) return fail(where, std::string("\"") + key + "\" is missing");
      return true;
    }
    if (!it->is_string()) return fail(where, std::string("\"") + key + "\" must be a text");
    out = it->get<std::string>();
    return true;
  }

  bool colour(const Json& object, const char* key, Color& out, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    std::string hex;
    if (!text(object, key, hex, where, false)) return false;
    if (hex.size() != 6 && hex.size() != 8) return fail(where, "a colour is written rrggbb or rrggbbaa");
    // Alpha stays 1 when six digits are given: "ff8000" becomes 1, 128 / 255 (about 0.5), 0 and 1.
    double parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      int v = 0;
      for (char ch : hex.substr(i * 2, 2)) {
        int d;
        if (ch >= '0' && ch <= '9')
          d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
          d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
          d = ch - 'A' + 10;
        else
          return fail(where, "a colour is written rrggbb or rrggbbaa");
        // For "80" v is 8 after the first digit and 8 * 16 + 0 = 128 after the second.
        v = v * 16 + d;
      }
      parts[i] = v / 255.0;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
  }

  // Picture paths stay inside the skeleton's folder.
  bool imagePath(const std::string& path, const std::string& where) {
    const std::filesystem::path p(path);
    // A backslash separates folders on Windows but not elsewhere, where the split below would miss
    // the ".." in "..\arm.png". The leading slash has its own test because Windows does not count
    // such a path as absolute without a drive.
    if (path.empty() || p.is_absolute() || path.front() == '/' || path.find('\\') != std::string::npos)
      return fail(where, "\"image\" must be a relative path inside the skeleton's folder");
    for (const auto& part : p)
      if (part == "..") return fail(where, "\"image\" must not leave the skeleton's folder");
    return true;
  }

  bool bones(const Json& root, SkeletonData& data) {
    const auto it = root.find("bones");
    if (it == root.end() || !it->is_array() || it->empty())
      return fail("bones", "a list of at least one bone is needed");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& b = (*it)[i];
      const std::string where = "bones[" + std::to_string(i) + "]";
      if (!b.is_object()) return fail(where, "a bone is an object");
      BoneData bone;
      std::string parent;
      if (!text(b, "name", bone.name, where, true) || !text(b, "parent", parent, where, false)) return false;
      // Parents, slots and animations refer to bones by name, so a name must lead to one bone.
      if (data.findBone(bone.name) >= 0) return fail(where, "bone \"" + bone.name + "\" is defined twice");
      if (!parent.empty()) {
        // Searched among the bones read so far, so a parent's index is below its child's, and
        // neither a cycle nor a bone that is its own parent can occur.
        // Skeleton::updateWorldTransform depends on this.
        bone.parent = data.findBone(parent);
        if (bone.parent < 0) return fail(where, "parent \"" + parent + "\" must be a bone listed before");
      }
      if (!length(b, "x", bone.x, where) || !length(b, "y", bone.y, where) ||
          !number(b, "rotation", 0, bone.rotation, where) || !number(b, "scaleX", 1, bone.scaleX, where) ||
          !number(b, "scaleY", 1, bone.scaleY, where) || !length(b, "length", bone.length, where))
        return false;
      data.bones.push_back(std::move(bone));
    }
    return true;
  }

  bool attachment(const Json& a, const std::string& where, SlotData& slot) {
    if (!a.is_object()) return fail(where, "an attachment is an object");
    RegionAttachment att;
    if (!text(a, "name", att.name, where, true)) return false;
    if (slot.findAttachment(att.name) >= 0) return fail(where, "attachment \"" + att.name + "\" is defined twice");
    // The default when "image" is missing: the name "arm" gives "images/arm.png". It goes through
    // the same path check, so a name such as "../../arm" is refused too.
    att.image = "images/" + att.name + ".png";
    if (!text(a, "image", att.image, where, false) || !imagePath(att.image, where)) return false;
    if (!length(a, "x", att.x, where) || !length(a, "y", att.y, where) ||
        !number(a, "rotation", 0, att.rotation, where) || !number(a, "scaleX", 1, att.scaleX, where) ||
        !number(a, "scaleY", 1, att.scaleY, where) || !length(a, "width", att.width, where) ||
        !length(a, "height", att.height, where))
      return false;
    // A missing size was read as 0 and is refused here as well.
    if (att.width <= 0 || att.height <= 0) return fail(where, "\"width\" and \"height\" must be above 0");
    slot.attachments.push_back(std::move(att));
    return true;
  }

  bool slots(const Json& root, SkeletonData& data) {
    const auto it = root.find("slots");
    if (it == root.end() || it->is_null()) return true;
    if (!it->is_array()) return fail("slots", "must be a list");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& s = (*it)[i];
      const std::string where = "slots[" + std::to_string(i) + "]";
      if (!s.is_object()) return fail(where, "a slot is an object");
      SlotData slot;
      std::string bone, setup;
      if (!text(s, "name", slot.name, where, true) || !text(s, "bone", bone, where, true) ||
          !text(s, "attachment", setup, where, false) || !colour(s, "colour", slot.colour, where))
        return false;
      if (data.findSlot(slot.name) >= 0) return fail(where, "slot \"" + slot.name + "\" is defined twice");
      // Stored as an index into data.bones, which Skeleton::attachmentWorld uses unchecked, so an
      // unknown bone must fail here.
      slot.bone = data.findBone(bone);
      if (slot.bone < 0) return fail(where, "unknown bone \"" + bone + "\"");
      if (const auto list = s.find("attachments"); list != s.end() && !list->is_null()) {
        if (!list->is_array()) return fail(where, "\"attachments\" must be a list");
        for (std::size_t k = 0; k < list->size(); ++k)
          if (!attachment((*list)[k], where + ".attachments[" + std::to_string(k) + "]", slot)) return false;
      }
      // Resolved after the attachment list is read, because the text names one of its entries.
      // When it is absent, slot.attachment keeps its default.
      if (!setup.empty()) {
        slot.attachment = slot.findAttachment(setup);
        if (slot.attachment < 0) return fail(where, "unknown attachment \"" + setup + "\"");
      }
      data.slots.push_back(std::move(slot));
    }
    return true;
  }

  bool curve(const Json& key, Keyframe& frame, const std::string& where) {
    std::string name = "linear";
    if (!text(key, "curve", name, where, false)) return false;
    if (name == "linear")
      frame.curve = Curve::Linear;
    else if (name == "stepped")
      frame.curve = Curve::Stepped;
    else
      return fail(where, "\"curve\" is \"linear\" or \"stepped\"");
    return true;
  }

  // Bone timelines pass a null slot. Attachment keys look their name up in it, so for that kind it
  // must be set.
  bool keyframe(const Json& key, TimelineKind kind, const SlotData* slot, Keyframe& frame, const std::string& where) {
    if (!key.is_object()) return fail(where, "a key is an object");
    // number would take a missing time as 0 without complaint, so its presence is checked first.
    if (key.find("time") == key.end()) return fail(where, "\"time\" is missing");
    if (!number(key, "time", 0, frame.time, where)) return false;
    if (frame.time < 0) return fail(where, "\"time\" must not be negative");
    if (!curve(key, frame, where)) return false;
    // Each kind fills the places it needs: one for an angle, two for a move or a scale, four for a
    // colour and one for an attachment index. applyAnimation reads them back in the same layout.
    auto& v = frame.values;
    switch (kind) {
      case TimelineKind::Rotate:
        return number(key, "angle", 0, v[0], where);
      case TimelineKind::Translate:
        return length(key, "x", v[0], where) && length(key, "y", v[1], where);
      case TimelineKind::Scale:
        // Scale factors fall back to 1, which changes nothing in a multiplication, while angles
        // and offsets are added and fall back to 0.
        return number(key, "x", 1, v[0], where) && number(key, "y", 1, v[1], where);
      case TimelineKind::Colour: {
        Color c;
        if (key.find("colour") == key.end()) return fail(where, "\"colour\" is missing");
        if (!colour(key, "colour", c, where)) return false;
        v = {c.r, c.g, c.b, c.a};
        return true;
      }
      case TimelineKind::Attachment: {
        const auto it = key.find("name");
        if (it == key.end()) return fail(where, "\"name\" is missing (null for none)");
        if (it->is_null()) {
          // With -1 Slot::currentAttachment returns null, so the slot shows nothing from this key
          // on.
          v[0] = -1;
          return true;
        }
        if (!it->is_string()) return fail(where, "\"name\" must be a text or null");
        const int index = slot->findAttachment(it->get<std::string>());
        if (index < 0) return fail(where, "unknown attachment \"" + it->get<std::string>() + "\"");
        // The index is kept as a double among the other values, and applyAnimation casts it back
        // to an int.
        v[0] = index;
        return true;
      }
    }
    return false;
  }

  bool timeline(const Json& keys, TimelineKind kind, int target, const SlotData* slot, SkeletonAnimation& animation,
                const std::string& where) {
    if (!keys.is_array() || keys.empty()) return fail(where, "a timeline is a list of at least one key");
    Timeline line;
    line.kind = kind;
    line.target = target;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      Keyframe frame;
      if (!keyframe(keys[i], kind, slot, frame, at)) return false;
      // Equal times are allowed. Timeline::sample finds its key by binary search, which needs this
      // order.
      if (!line.keys.empty() && frame.time < line.keys.back().time) return fail(at, "keys must be in time order");
      line.keys.push_back(frame);
    }
    // Keys are in time order, so the last is the latest. The longest timeline sets the duration:
    // ends at 0.8 and 1.2 give 1.2.
    animation.duration = std::max(animation.duration, line.keys.back().time);
    animation.timelines.push_back(std::move(line));
    return true;
  }

  bool animations(const Json& root, SkeletonData& data) {
    const auto it = root.find("animations");
    if (it == root.end() || it->is_null()) return true;
    if (!it->is_object()) return fail("animations", "must be an object of named animations");
    // Timelines are looked up by these names, so one with another name is passed over without a
    // fault. The order here is also the order in which the timelines of one bone are stored.
    static const std::pair<const char*, TimelineKind> boneKinds[] = {
        {"rotate", TimelineKind::Rotate}, {"translate", TimelineKind::Translate}, {"scale", TimelineKind::Scale}};
    static const std::pair<const char*, TimelineKind> slotKinds[] = {{"colour", TimelineKind::Colour},
                                                                     {"attachment", TimelineKind::Attachment}};
    for (const auto& [name, body] : it->items()) {
      const std::string where = "animations." + name;
      if (!body.is_object()) return fail(where, "an animation is an object");
      SkeletonAnimation animation;
      animation.name = name;
      if (const auto bones = body.find("bones"); bones != body.end() && !bones->is_null()) {
        if (!bones->is_object()) return fail(where + ".bones", "must be an object keyed by bone");
        for (const auto& [boneName, lines] : bones->items()) {
          const std::string at = where + ".bones." + boneName;
          const int bone = data.findBone(boneName);
          if (bone < 0) return fail(at, "unknown bone");
          if (!lines.is_object()) return fail(at, "must be an object of timelines");
          for (const auto& [kindName, kind] : boneKinds)
            if (const auto keys = lines.find(kindName); keys != lines.end())
              if (!timeline(*keys, kind, bone, nullptr, animation, at + "." + kindName)) return false;
        }
      }
      if (const auto slots = body.find("slots"); slots != body.end() && !slots->is_null()) {
        if (!slots->is_object()) return fail(where + ".slots", "must be an object keyed by slot");
        for (const auto& [slotName, lines] : slots->items()) {
          const std::string at = where + ".slots." + slotName;
          const int slot = data.findSlot(slotName);
          if (slot < 0) return fail(at, "unknown slot");
          if (!lines.is_object()) return fail(at, "must be an object of timelines");
          // The slot's address is handed down for the lookup of attachment names. It stays good
          // because data.slots no longer grows at this stage.
          for (const auto& [kindName, kind] : slotKinds)
            if (const auto keys = lines.find(kindName); keys != lines.end())
              if (!timeline(*keys, kind, slot, &data.slots[slot], animation, at + "." + kindName)) return false;
        }
      }
      data.animations.push_back(std::move(animation));
    }
    return true;
  }

 private:
  double scale_;
};

SkeletonLoad failure(SkeletonError::Kind kind, std::string message) {
  return {nullptr, SkeletonError{kind, std::move(message)}};
}

}  // namespace

SkeletonLoad SkeletonJson::readSkeletonData(const std::string& path) const {
  // Empty when the name would leave its folder, which is reported in the same way as a missing
  // file.
  const auto full = files_.pathFor(path, Folder::Resource);
  std::error_code ec;
  if (!full || !std::filesystem::is_regular_file(*full, ec))
    return failure(SkeletonError::Kind::MissingFile, "no skeleton file \"" + path + "\"");
  const auto text = readFile(*full);
  if (!text) return failure(SkeletonError::Kind::MissingFile, "cannot read \"" + path + "\"");
  const auto root = parseJson(*text);
  if (!root) return failure(SkeletonError::Kind::NotJson, "\"" + path + "\" is not JSON");
  // Taken from the path as given, not from full, so picture paths remain resource names.
  // "heroes/knight.json" gives "heroes", and "knight.json" gives an empty folder.
  const std::string folder = std::filesystem::path(path).parent_path().generic_string();
  auto load = readSkeletonData(*root, folder);
  // A fault then reads like this: heroes/knight.json: bones[2]: "x" must be a number.
  if (load.error) load.error->message = path + ": " + load.error->message;
  return load;
}

SkeletonLoad SkeletonJson::readSkeletonData(const Json& root, const std::string& folder) const {
  // NaN is not <= 0, so it needs the separate isfinite test.
  if (!std::isfinite(scale) || scale <= 0) return failure(SkeletonError::Kind::BadContent, "the scale must be above 0");
  if (!root.is_object()) return failure(SkeletonError::Kind::BadContent, "a skeleton file holds an object");
  auto data = std::make_shared<SkeletonData>();
  data->folder = folder;
  Reader reader(scale);
  // The first stage that fails ends the chain, so a later one does not look names up in a
  // half-built list. The partial data is freed on return.
  if (!reader.bones(root, *data) || !reader.slots(root, *data) || !reader.animations(root, *data))
    return failure(SkeletonError::Kind::BadContent, reader.error.value_or("unreadable"));
  return {std::move(data), std::nullopt};
}

}  // namespace engine
