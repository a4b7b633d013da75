/*
 * Turns an avatar code into a stack of tinted pictures in two steps. layersOf settles names,
 * paths, tints and order without touching the display; getAvatarFromCode then creates the images
 * in that order, so later layers cover earlier ones. An empty layer list is how the first step
 * tells the second that the code is invalid. The frame-file helpers need no view: what loadFrames
 * returns can go straight to editorScale, which yields a usable scale even for an empty object.
 */
#include "avatar/avatar_view.hpp"

#include "core/config.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/display/display.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace avatarFiles {

std::string frameFileName(const engine::DeviceProfile& device) {
  return "conf_" + deviceClassOf(device).buffer + ".json";
}

Value loadFrames(const engine::Files& files, const engine::DeviceProfile& device, Log& log) {
  const std::string name = std::string(kFramesFolder) + frameFileName(device);
  const auto path = files.pathFor(name, engine::Folder::Resource);
  auto frames = path ? engine::readJsonFile(*path) : std::nullopt;
  if (!frames || !frames->is_object()) {
    log.write("AVATAR", "No avatar frames in " + name + ", pictures keep scale 1", 2);
    return Value::object();
  }
  return std::move(*frames);
}

// Checks the kind of each level before looking inside it, so a partial or oddly shaped file ends
// in 1. A scale of 0 or below also gives 1, which keeps the result positive.
double editorScale(const Value& frames) {
  if (!frames.is_object()) return 1;
  const auto scene = frames.find(kEditorScene);
  if (scene == frames.end() || !scene->is_object()) return 1;
  const auto element = scene->find(kEditorElement);
  if (element == scene->end() || !element->is_object()) return 1;
  const auto scale = element->find("scale");
  if (scale == element->end() || !scale->is_number() || scale->get<double>() <= 0) return 1;
  return scale->get<double>();
}

}  // namespace avatarFiles

namespace {

// Searches from the start again after each removal, so a piece formed by joining the two sides
// goes too. The piece must not be empty: an empty one is found every time and the loop would not
// end.
void eraseAll(std::string& text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece)) text.erase(at, piece.size());
}

// The palette entry at a 1-based position, when there is one.
std::optional<AvatarColor> colorAt(const AvatarCategory* category, int position) {
  // An untinted category has an empty palette, so even its colour position 1 gives no tint here.
  if (!category || position < 1 || position > static_cast<int>(category->colors.size())) return std::nullopt;
  return category->colors[static_cast<std::size_t>(position) - 1];
}

const AvatarCategory* categoryById(const AvatarModel& model, std::string_view id) {
  for (const auto& c : model.getElements())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

std::string AvatarView::stemOf(std::string_view item) {
  std::string stem(item);
  // The prefix counts only at the very start, and 8 is its length. The two marks below are removed
  // wherever they stand.
  if (stem.rfind("preview_", 0) == 0) stem.erase(0, 8);
  eraseAll(stem, "_composed");
  eraseAll(stem, "_notcolored");
  return stem;
}

std::vector<AvatarLayer> AvatarView::layersOf(std::string_view code) const {
  std::vector<AvatarLayer> layers;
  if (!avatar_model.isValidCode(code)) return layers;
  // The list is read only after the check above, because getListFromCode expects a valid code.
  const AvatarList list = avatar_model.getListFromCode(code);
  auto positionOf = [&list](std::string_view id) -> const AvatarPart* {
    for (const auto& p : list)
      if (p.id == id) return &p;
    return nullptr;
  };
  // The palette and the position may come from different categories. With skin colour 3, the
  // feature tint below is the third entry of the mouth palette. A part missing from the list gives
  // position 0, which colorAt turns into no tint.
  auto colorOf = [&](std::string_view paletteOf, std::string_view positionFrom) {
    const AvatarPart* part = positionOf(positionFrom);
    return colorAt(categoryById(avatar_model, paletteOf), part ? part->color : 0);
  };
  // Mouth, nose and eyebrows take the darker tone of the skin, whatever their own colour.
  const auto skin = colorOf("skin", "skin");
  const auto hair = colorOf("hairstyle", "hairstyle");
  const auto feature = colorOf("mouth", "skin");
  const auto eye = colorOf("eyes", "eyes");
  const auto background = colorOf("background", "background");

  auto item = [&](std::string_view id) -> std::string {
    const AvatarPart* part = positionOf(id);
    const AvatarCategory* category = categoryById(avatar_model, id);
    if (!part || !category || part->element < 1 || part->element > category->elementCount()) return "none";
    return category->elements[static_cast<std::size_t>(part->element) - 1];
  };
  auto element = [](const std::string& stem) { return std::string(avatarFiles::kElementsFolder) + stem + "@2x.png"; };
  auto add = [&](const std::string& stem, std::optional<AvatarColor> tint) {
    layers.push_back({stem, element(stem), tint, false});
  };

  // Pushed directly rather than through add, because its path does not lie in the elements folder.
  layers.push_back({"background", avatarFiles::kBackgroundPath, background, false});
  add("avatar_body", skin);
  add(stemOf(item("clothes")), std::nullopt);
  const std::string mouth = item("mouth");
  add(stemOf(mouth), feature);
  // The mark has to be read from the raw item name, since stemOf strips it. An item
  // "mouth_8_composed" gives a tinted "mouth_8" and then an untinted "mouth_8_fill", which must
  // directly follow it because aboveLast refers to the layer just before.
  if (mouth.find("_composed") != std::string::npos)
    layers.push_back({stemOf(mouth) + "_fill", element(stemOf(mouth) + "_fill"), std::nullopt, true});
  add(stemOf(item("nose")), feature);
  const std::string eyes = item("eyes");
  add(stemOf(eyes), eyes.find("_notcolored") != std::string::npos ? std::nullopt : eye);
  // The optional categories draw nothing for "none".
  const struct {
    const char* id;
    std::optional<AvatarColor> tint;
  } optional[] = {{"eyebrows", feature}, {"faceextras", std::nullopt}, {"facialhair", hair},
                  {"hairstyle", hair},   {"glasses", std::nullopt},    {"accessories", std::nullopt}};
  for (const auto& o : optional) {
    const std::string name = item(o.id);
    if (name != "none") add(stemOf(name), o.tint);
  }
  return layers;
}

std::shared_ptr<engine::Group> AvatarView::getAvatarFromCode(std::string_view code, std::optional<double> scale) {
  const auto layers = layersOf(code);
  if (layers.empty()) {
    log_.write("AVATAR", "Not an avatar code: " + std::string(code), 2);
    return nullptr;
  }
  const double s = scale.value_or(defaultScale_);
  engine::Display& display = display_;
  auto group = display.newGroup(nullptr);
  group->name = "avatar";
  // Declared outside the loop because the fill arrives one round after the group it belongs to was
  // made.
  std::shared_ptr<engine::Group> composed;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const AvatarLayer& layer = layers[i];
    // A layer with a fill above it goes into a group of its own, with the fill.
    engine::Group* parent = group.get();
    const bool hasFill = i + 1 < layers.size() && layers[i + 1].aboveLast;
    if (hasFill) {
      composed = display.newGroup(group.get());
      composed->name = layer.name + "_composed";
      // The scale sits on the inner group, and its images stay at 1. Scaling both would multiply:
      // 0.5 would show the mouth at 0.25.
      composed->xScale = composed->yScale = s;
      parent = composed.get();
    } else if (layer.aboveLast && composed) {
      parent = composed.get();
    }
    auto image = display.newImageRect(parent, layer.path, engine::Folder::Resource, kWidth, kWidth);
    if (!image) {
      log_.write("AVATAR", "Missing avatar picture " + layer.path, 2);
      // Only this picture is skipped. If it was the one below a fill, the inner group already
      // exists and still receives the fill.
      continue;
    }
    image->name = layer.name;
    if (parent == group.get()) image->xScale = image->yScale = s;
    // Palette channels run from 0 to 255 and the fill takes 0 to 1, so 51 becomes 0.2.
    if (layer.tint) image->setFillColor(layer.tint->r / 255.0, layer.tint->g / 255.0, layer.tint->b / 255.0);
    if (layer.name == "background") avatar_bg = image;
  }
  return group;
}

}  // namespace vantrel
