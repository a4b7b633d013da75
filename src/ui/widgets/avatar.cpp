/*
 * Builds a round player picture from the frame's "avatar" text, which is read as a web address, a
 * drawn code or the placeholder. One group carries position and alpha, with the picture and its
 * ring at the group's origin, while badges get groups of their own beside it. A photo not yet in
 * the temporary folder is stood in for by the placeholder until its download answers. Each build
 * and each destroy raises a generation number, by which a late answer finds out that its picture
 * is no longer wanted.
 */
#include "ui/widgets/avatar.hpp"

#include <cmath>

#include "core/collections.hpp"
#include "core/downloads.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/display/bitmap.hpp"
#include "ui/layout/picture_capture.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/picture_names.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

// The avatar's own pictures keep the sizes worked out from its `w` and `h`, also on
// tablets, where a picture otherwise takes its tablet variant's size: the round mask
// is scaled to `w`, and a badge at its art's size would cover the avatar.
constexpr const char* kKeepSize = "_ignoreImageResize";

}  // namespace

std::string Avatar::photoName(const std::string& objectId) {
  return "friend_picture_" + safeFileName(objectId) + ".jpg";
}

std::string Avatar::savedName(const std::string& objectId) { return "avatar_" + safeFileName(objectId) + ".png"; }

std::shared_ptr<Avatar> Avatar::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  // A shared_ptr must own the object before build runs, because build takes weak_from_this for the
  // download.
  std::shared_ptr<Avatar> self(new Avatar(ui));
  self->frame_ = frame.is_object() ? frame : Value::object();
  if (parent) self->masterGroup_ = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  self->build();
  return self;
}

// Also draws the ring and sets the group's alpha, so it is called after the picture is made, which
// puts the ring in the group after the picture.
void Avatar::mask(engine::DisplayObject& picture, double scale) {
  if (auto m = ui_.app.display().newMask(kMaskPath, engine::Folder::Resource)) {
    picture.setMask(m);
    picture.maskScaleX = picture.maskScaleY = scale;
  }
  engine::Group* group = group_.get();
  if (!group) return;
  // Only an explicit false leaves the ring out; a missing "outline" still draws it.
  if (!(field(frame_, "outline") == false)) {
    Value ring = {{"path", kRingPath},       {"x", 0},         {"y", 0}, {"w", field(frame_, "w")},
                  {"h", field(frame_, "h")}, {kKeepSize, true}};
    outline_ = uiKit::createImage(ui_, ring, group).image;
  }
  if (auto a = widgetValues::number(frame_, "alpha")) group->alpha = *a;
}

// Replaces "dir" and "path" in its copy, so whatever the frame says there does not matter for a
// photo.
void Avatar::showFile(const Value& copyIn) {
  Value copy = copyIn;
  copy["dir"] = "tmp";
  copy["path"] = photoName(widgetValues::text(frame_, "objectId"));
  auto picture = uiKit::createImage(ui_, copy, group_.get()).image;
  image_ = picture;
  mask(*picture, widgetValues::number(frame_, "w").value_or(0) / 200);
}

void Avatar::build() {
  ++builds_;
  destroyed_ = false;
  // Kept by the download callback to recognise the build that asked.
  const unsigned generation = ++generation_;
  const std::string code = widgetValues::text(frame_, "avatar");
  const std::string objectId = widgetValues::text(frame_, "objectId");
  AvatarPictures* pictures = ui_.avatarPictures;
  // A prefix test, made first, so text beginning with "http" is never tried as a code. A code that
  // is not valid, or any code when there are no avatar pictures, ends as the placeholder.
  if (code.rfind("http", 0) == 0)
    pictureType_ = "facebook";
  else if (code == "placeholder")
    pictureType_ = "placeholder";
  else if (pictures && pictures->isValidCode(code))
    pictureType_ = "avatar";
  else
    pictureType_ = "placeholder";

  Value groupFrame = Value::object();
  for (const char* key : {"x", "y", "w", "h", "alpha"}) {
    if (frame_.contains(key)) groupFrame[key] = frame_[key];
  }
  group_ = uiKit::createGroup(ui_, groupFrame, masterGroup_.get());
  Value copy = frame_;
  // The group already stands at the frame's x and y; leaving them in the copy would shift the
  // picture twice.
  copy["x"] = 0;
  copy["y"] = 0;
  const double w = widgetValues::number(frame_, "w").value_or(0);

  auto placeholder = [this, &copy, w] {
    Value p = copy;
    p["path"] = kPlaceholderPath;
    p["dir"] = "rsc";
    p[kKeepSize] = true;
    auto picture = uiKit::createImage(ui_, p, group_.get()).image;
    image_ = picture;
    mask(*picture, w / 200);
  };
  if (pictureType_ == "facebook") {
    const std::string name = photoName(objectId);
    // The file name depends on objectId alone, so a photo already in the folder is shown without a
    // download.
    if (ui_.app.files().exists(name, engine::Folder::Temporary)) {
      showFile(copy);
    } else {
      placeholder();
      std::weak_ptr<Avatar> weak = weak_from_this();
      // Without the network the placeholder stays.
      if (ui_.downloads) {
        // The weak pointer keeps a pending download from holding the avatar alive, and the copy is
        // taken by value because build has long returned when the answer comes.
        ui_.downloads->loadFile(name, engine::Folder::Temporary, code, [weak, generation, copy](const DownloadResult&) {
          auto s = weak.lock();
          if (!s || s->generation_ != generation || s->destroyed_ || !s->group_) return;  // nobody to draw for
          // The placeholder and its ring go first, since showFile makes a new picture and a new
          // ring.
          if (auto* old = s->image_.get()) old->removeSelf();
          if (auto* ring = s->outline_.get()) ring->removeSelf();
          s->showFile(copy);
        });
      }
    }
  } else if (pictureType_ == "avatar") {
    auto picture = pictures->getAvatar(code, *group_.get(), copy, objectId);
    if (picture) {
      // The mask scale counts in the picture's own units, before its scaling. For w 95 the picture
      // is scaled to 0.25 and the mask to 1.9, together 0.475, the same as w / 200 for the other
      // kinds.
      picture->xScale = picture->yScale = w / kCodeWidth;
      image_ = picture;
      mask(*picture, kCodeWidth / 200);
    }
  } else {
    placeholder();
  }

  const Value& badge = field(frame_, "badge");
  if (badge.is_object()) {
    if (badge.contains("left")) addBadge(badge["left"], true);
    if (badge.contains("right")) addBadge(badge["right"], false);
  }
}

// Puts the badge in a group under the parent, not under the avatar's group, so the avatar's alpha
// does not touch it and destroy has to remove it separately. For a 50 by 50 avatar the defaults
// are x -20 or 20, y 17 and a size of 20 by 20.
void Avatar::addBadge(const Value& badgeIn, bool left) {
  const double w = widgetValues::number(frame_, "w").value_or(0);
  const double h = widgetValues::number(frame_, "h").value_or(0);
  Value badge = {{"path", kBadgePath},
                 {"dir", "res"},
                 {"x", (left ? -1 : 1) * std::round(0.4 * w)},
                 {"y", std::round(h / 3)},
                 {"w", std::round(0.4 * w)},
                 {"h", std::round(0.4 * h)},
                 {kKeepSize, true}};
  // The frame's own badge values win over the defaults; a badge that is not an object, such as
  // true, gets the defaults as they are.
  if (badgeIn.is_object()) extend(badge, badgeIn);
  Value groupFrame = {{"x", field(frame_, "x")}, {"y", field(frame_, "y")}, {"alpha", 1}};
  auto group = uiKit::createGroup(ui_, groupFrame, masterGroup_.get());
  uiKit::createImage(ui_, badge, group.get());
  if (badge.contains("text")) {
    // textX and textY are offsets from the badge's position, not from the avatar's.
    Value t = {{"x", widgetValues::number(badge, "x").value_or(0) + widgetValues::number(badge, "textX").value_or(0)},
               {"y", widgetValues::number(badge, "y").value_or(0) + widgetValues::number(badge, "textY").value_or(0)},
               {"w", badge["w"]},
               {"h", badge["h"]},
               {"color", badge.value("color", Value::array({0, 0, 0}))},
               {"font", badge.value("font", Value("m"))},
               {"fontSize", badge.value("fontSize", Value(6))},
               {"align", badge.value("align", Value("center"))}};
    uiKit::createText(ui_, widgetValues::text(badge, "text"), t, nullptr, group.get());
  }
  badges_.push_back(group);
}

void Avatar::refresh(const Value& data) {
  Value merged = frame_;
  if (data.is_object()) extend(merged, data);
  // After destroy even unchanged data builds the avatar again, as destroyed_ is then set.
  if (merged == frame_ && !destroyed_ && group_) return;  // a tween's unchanged values
  frame_ = std::move(merged);
  destroy();
  build();
}

void Avatar::saveMe() {
  if (saving_) return;  // the pending save will write the latest picture
  saving_ = true;
  std::weak_ptr<Avatar> weak = weak_from_this();
  ui_.app.loop().performWithDelay(kSaveDelay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the destroyed test, so an avatar that refresh brings back can be saved again.
    self->saving_ = false;
    if (self->destroyed_) return;
    self->cached_ = self->writePicture();
  });
}

bool Avatar::writePicture() {
  // The picture alone is handed to the capture; the ring and the badges are separate objects.
  engine::DisplayObject* picture = image_.get();
  const std::string name = savedName(widgetValues::text(frame_, "objectId"));
  if (!picture) {
    ui_.log.write("AVATAR", "Cannot capture the picture for " + name, 2);
    return false;
  }
  return captureToTemporary(ui_.app, ui_.log, *picture, name, "AVATAR");
}

void Avatar::destroy() {
  // Makes a download still under way drop its answer.
  ++generation_;
  if (auto* i = image_.get()) i->removeSelf();
  if (auto* o = outline_.get()) o->removeSelf();
  for (auto& b : badges_) {
    if (auto* g = b.get()) g->removeSelf();
  }
  badges_.clear();
  if (auto* g = group_.get()) g->removeSelf();
  destroyed_ = true;
}

}  // namespace vantrel
