#include "ui/layout/ui_kit.hpp"

#include <algorithm>
#include <cmath>

#include "core/collections.hpp"
#include "core/custom_text.hpp"
#include "core/font_distributor.hpp"
#include "core/log.hpp"
#include "core/numbers.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "ui/layout/image_size_cache.hpp"
#include "ui/layout/slice_image.hpp"

namespace vantrel::uiKit {

namespace {

// An empty result lets callers tell an absent key from a zero and leave the engine's value
// untouched.
std::optional<double> num(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

// Null or missing gives an empty string; other types, such as numbers, are converted to text.
std::string text(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  return v.is_string() ? v.get<std::string>() : (v.is_null() ? std::string() : valueToText(v));
}

void applyCommon(engine::DisplayObject& object, const Value& frame, bool visibility) {
  if (auto v = num(frame, "anchorX")) object.anchorX = *v;
  if (auto v = num(frame, "anchorY")) object.anchorY = *v;
  if (auto v = num(frame, "alpha")) object.alpha = *v;
  if (visibility && field(frame, "isVisible").is_boolean()) object.isVisible = frame["isVisible"].get<bool>();
  if (auto v = num(frame, "xScale")) object.xScale = *v;
  if (auto v = num(frame, "yScale")) object.yScale = *v;
}

}  // namespace

// Takes three or four numbers: [1, 0, 0] is opaque red, since alpha defaults to 1. A non-number
// among the first four rejects the whole colour; entries after the fourth are ignored.
std::optional<engine::Color> colorOf(const Value& value) {
  if (!value.is_array() || value.size() < 3) return std::nullopt;
  for (std::size_t i = 0; i < std::min<std::size_t>(value.size(), 4); ++i) {
    if (!value[i].is_number()) return std::nullopt;
  }
  engine::Color c{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), 1};
  if (value.size() > 3) c.a = value[3].get<double>();
  return c;
}

// A missing or unknown dir means the resource folder.
engine::Folder folderOf(const Value& frame) {
  const Value& dir = field(frame, "dir");
  if (dir == "doc") return engine::Folder::Documents;
  if (dir == "tmp") return engine::Folder::Temporary;
  return engine::Folder::Resource;
}

// Without a font distributor the key itself serves as the font name. A key that is not text counts
// as an empty name.
std::string fontOf(const UiContext& ui, const Value& key) {
  const std::string name = key.is_string() ? key.get<std::string>() : std::string();
  return ui.fonts ? ui.fonts->getFont(name) : name;
}

namespace {

// Texts are measured with the app's fonts.
customText::TextMeasure textMeasure(const UiContext& ui) { return {ui.app.display().fonts(), ui.fonts, nullptr}; }

}  // namespace

// Measures through the same textMeasure as threeDotsText, so fitting and shortening agree on how
// wide a text is.
double fitFontSize(const UiContext& ui, const std::string& value, const std::string& font, double width,
                   double fontSize, double fontSizeMin) {
  return customText::fontSize(textMeasure(ui), value, font, width, fontSize, fontSizeMin);
}

std::string threeDotsText(const UiContext& ui, const std::string& value, double width, const std::string& font,
                          double fontSize) {
  return customText::threeDotsText(textMeasure(ui), value, width, font, fontSize);
}

// Tries the record's own picture, then a placeholder, then a blank bitmap, so the result always
// holds an image. The record is not const because a cached size is written back into it.
ImageResult createImage(const UiContext& ui, Value& frame, engine::Group* parent) {
  engine::Display& display = ui.app.display();
  const engine::Folder folder = folderOf(frame);
  const std::string path = text(frame, "path");
  // Temporary files are not looked up in the size cache, and `_ignoreImageResize` lets a record
  // keep the size it states.
  if (folder != engine::Folder::Temporary && !presentAndNotFalse(frame, "_ignoreImageResize")) {
    const ImageSize size = ui.imageSizes.getSize(path, folder);
    if (size.found) {
      // Overwrites the layout's w and h, so code that reads the record afterwards sees the size
      // really used.
      frame["w"] = size.w;
      frame["h"] = size.h;
    }
  }
  // The size applies only when both w and h are there; with just one of them the picture keeps its
  // natural size. Both are read at call time, so a placeholder is drawn at the size meant for the
  // missing picture.
  auto make = [&](const std::string& name, engine::Folder from) -> std::shared_ptr<engine::Image> {
    if (name.empty()) return nullptr;
    const auto w = num(frame, "w"), h = num(frame, "h");
    if (w && h) return display.newImageRect(parent, name, from, *w, *h);
    return display.newImage(parent, name, from);
  };
  ImageResult result;
  result.image = make(path, folder);
  // Set before the placeholder is tried, so callers can tell that the requested picture is missing
  // although an image comes back.
  result.found = result.image != nullptr;
  if (!result.image) {
    const std::string placeholder = text(frame, "placeholder");
    // The record's placeholder wins over the config's defaultImage. Either one is taken from the
    // resource folder, whatever dir says.
    result.image = make(placeholder.empty() ? text(ui.config, "defaultImage") : placeholder, engine::Folder::Resource);
    const char* folderName = folder == engine::Folder::Documents   ? "doc"
                             : folder == engine::Folder::Temporary ? "tmp"
                                                                   : "rsc";
    ui.log.write("IMAGE", "ERROR: Image not found " + path + " - " + folderName, 2);
    if (!result.image) {
      // Not even the stand-in exists: an empty picture keeps the element usable.
      result.image = engine::Image::create(engine::Bitmap::blank(1, 1), {0, 0, 1, 1}, num(frame, "w").value_or(1),
                                           num(frame, "h").value_or(1));
      // Image::create is given no parent, unlike the display's own calls above, so the insertion
      // is done here.
      if (parent) parent->insert(result.image);
    }
  }
  engine::Image& image = *result.image;
  image.x = num(frame, "x").value_or(0);
  image.y = num(frame, "y").value_or(0);
  applyCommon(image, frame, true);
  return result;
}

// Phones load the plain mask. Tablets first try a file with the "_iPad" suffix at its own size,
// and only when that fails load the plain mask with the tablet scale. The result can still be
// null.
std::shared_ptr<engine::Mask> createMask(const UiContext& ui, const std::string& path) {
  engine::Display& display = ui.app.display();
  if (!presentAndNotFalse(ui.config, "tablet")) return display.newMask(path, engine::Folder::Resource);
  if (auto tablet = display.newMask(addImageSuffix(path, "_iPad"), engine::Folder::Resource)) return tablet;
  // 1.7 is the fallback when the config holds no numeric tabletScale.
  const double scale = field(ui.config, "tabletScale").is_number() ? ui.config["tabletScale"].get<double>() : 1.7;
  return display.newMask(path, engine::Folder::Resource, scale);
}

// Position, size and alpha are set only where the record has them. Without a parent the group goes
// on the stage.
std::shared_ptr<engine::Group> createGroup(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto group = engine::Group::create();
  if (auto v = num(frame, "x")) group->x = *v;
  if (auto v = num(frame, "y")) group->y = *v;
  if (auto v = num(frame, "w")) group->setWidth(*v);
  if (auto v = num(frame, "h")) group->setHeight(*v);
  engine::Handle<engine::Group> up;
  // shared_from_this needs a parent that is already owned by a shared_ptr.
  if (parent) up = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  // Hands a focus request up the chain: each group built here passes it to its parent until one
  // has a handler of its own or there is no parent left. Both the parent and its handler are
  // checked when the call happens, because either may be absent by then.
  group->takeFocus = [up](const engine::TouchEvent& event) {
    if (auto* p = up.get(); p && p->takeFocus) p->takeFocus(event);
  };
  if (auto v = num(frame, "alpha")) group->alpha = *v;
  group->fields["___type"] = "group";
  if (parent)
    parent->insert(group);
  else
    ui.app.display().stage().insert(group);
  return group;
}

// Builds a pie slice as a polygon: the centre first, then one point per degree along the rim. From
// 0 to 90 that makes 92 points.
std::shared_ptr<engine::Polygon> drawArc(const UiContext& ui, double startAngle, double endAngle, double radius,
                                         std::optional<engine::Color> colour) {
  // Under one degree there is no slice to draw, so callers must expect null.
  if (std::fabs(endAngle - startAngle) < 1) {
    ui.log.write("ARC", "RETURN FALSE TAVU" + numberToText(endAngle) + " - " + numberToText(startAngle), 1);
    return nullptr;
  }
  endAngle = std::min(endAngle, 360.0);
  std::vector<engine::Point> points{{0, 0}};
  // Starting from 0 counts the centre point into the bounds.
  double minC = 0, maxC = 0, minS = 0, maxS = 0;
  for (int i = 0; i <= static_cast<int>(std::floor(endAngle)); ++i) {
    const double a = (startAngle + i) * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    points.push_back({radius * c, radius * s});
    minC = std::min(minC, c), maxC = std::max(maxC, c), minS = std::min(minS, s), maxS = std::max(maxS, s);
  }
  // The bounds' top left corner relative to the arc's centre. Together with the zero anchors below
  // it puts the centre at 0, 0 and not the middle of the bounding box.
  double left = 0, top = 0;
  for (const auto& p : points) left = std::min(left, p.x), top = std::min(top, p.y);
  auto arc = ui.app.display().newPolygon(nullptr, left, top, points);
  arc->anchorX = arc->anchorY = 0;
  if (colour) arc->setFillColor(colour->r, colour->g, colour->b);
  // Leaves the width and height of the bounding box on the object. A quarter from 0 to 90 with
  // radius 10 gives 10 and 10.
  arc->fields["_xM"] = radius * (maxC - minC);
  arc->fields["_yM"] = radius * (maxS - minS);
  return arc;
}

// Returns null when the context has no text input, as the field cannot exist without one.
std::shared_ptr<engine::TextField> createTextField(const UiContext& ui, const Value& frame, engine::Group* parent) {
  engine::TextInput* input = ui.textInput;
  if (!input) {
    ui.log.write("TEXTFIELD", "No text input: the field is not built", 3);
    return nullptr;
  }
  engine::TextFieldOptions o;
  o.x = num(frame, "x").value_or(0);
  o.y = num(frame, "y").value_or(0);
  // Passing the option's own value as the fallback keeps the engine's default size.
  o.width = num(frame, "w").value_or(o.width);
  o.height = num(frame, "h").value_or(o.height);
  if (frame.contains("align")) o.align = text(frame, "align");
  if (frame.contains("font")) {
    o.font = fontOf(ui, frame["font"]);
    // A record that names a font but no size gets 15. The later check also applies a size that
    // comes without a font.
    o.fontSize = num(frame, "size").value_or(15);
  }
  if (field(frame, "hasBackground").is_boolean()) o.hasBackground = frame["hasBackground"].get<bool>();
  if (frame.contains("inputType")) o.inputType = text(frame, "inputType");
  if (presentAndNotFalse(frame, "isSecure")) o.isSecure = true;
  if (frame.contains("placeholder")) {
    const std::string key = text(frame, "placeholder");
    // The placeholder is a text key and is looked up, while the field's initial text is used as
    // written.
    o.placeholder = textFor(ui.texts, key);
  }
  if (auto v = num(frame, "size")) o.fontSize = *v;
  if (frame.contains("text")) o.text = text(frame, "text");
  // Only red, green and blue are taken over; the text is always opaque.
  if (auto c = colorOf(field(frame, "textColor"))) o.textColor = {c->r, c->g, c->b, 1};
  o.returnKey = frame.contains("returnKey") ? text(frame, "returnKey") : "next";
  return engine::TextField::create(*input, parent, o);
}

// A missing colour is logged, but the rectangle is still built and keeps its default fill.
std::shared_ptr<engine::Rect> createRect(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto rect = ui.app.display().newRect(parent, num(frame, "x").value_or(0), num(frame, "y").value_or(0),
                                       num(frame, "w").value_or(0), num(frame, "h").value_or(0));
  if (auto c = colorOf(field(frame, "color")))
    rect->setFillColor(c->r, c->g, c->b, c->a);
  else
    ui.log.write("RECT", "Rectangle " + text(frame, "_name") + " has no color; drawn white", 3);
  if (auto v = num(frame, "anchorX")) rect->anchorX = *v;
  if (auto v = num(frame, "anchorY")) rect->anchorY = *v;
  if (auto v = num(frame, "alpha")) rect->alpha = *v;
  return rect;
}

// The font size is settled before the object is made, in order of priority: the caller's fontSize,
// then fitting to widthFont, then the record's plain size. Shortening to widthDots happens only
// when neither of the first two applies.
std::shared_ptr<engine::Text> createText(const UiContext& ui, const std::string& value, const Value& frame,
                                         engine::Group* parentObject, engine::Group* group,
                                         std::optional<double> fontSize) {
  engine::TextOptions o;
  o.text = value;
  o.width = num(frame, "w").value_or(0);
  o.height = num(frame, "h").value_or(0);
  if (frame.contains("align")) o.align = text(frame, "align");
  if (frame.contains("font")) o.font = fontOf(ui, frame["font"]);
  // Set ahead of the choice below because threeDotsText measures with this size.
  if (auto v = num(frame, "fontSize")) o.fontSize = *v;
  const auto fitSize = num(frame, "fontSize"), fitMin = num(frame, "fontSizeMin"), fitWidth = num(frame, "widthFont");
  if (fontSize) {
    o.fontSize = *fontSize;
  } else if (fitSize && fitMin && fitWidth) {
    o.fontSize = fitFontSize(ui, value, o.font, *fitWidth, *fitSize, *fitMin);
  } else if (auto dots = num(frame, "widthDots"); dots && frame.contains("font")) {
    o.text = threeDotsText(ui, value, *dots, o.font, o.fontSize);
  }
  // Created in parentObject when there is one. If a different group was passed too, the text is
  // moved there further down, so group is its final holder.
  auto object = ui.app.display().newText(parentObject ? parentObject : group, o, num(frame, "x").value_or(0),
                                         num(frame, "y").value_or(0));
  if (auto c = colorOf(field(frame, "color"))) object->setFillColor(c->r, c->g, c->b, c->a);
  if (field(frame, "isVisible").is_boolean()) object->isVisible = frame["isVisible"].get<bool>();
  if (auto v = num(frame, "alpha")) object->alpha = *v;
  if (auto v = num(frame, "anchorX")) object->anchorX = *v;
  if (auto v = num(frame, "anchorY")) object->anchorY = *v;
  if (auto v = num(frame, "rotation")) object->rotation = *v;
  if (group && parentObject && group != parentObject) group->insert(object);
  if (presentAndNotFalse(frame, "underline")) {
    const auto c = colorOf(field(frame, "color"));
    // Read after that move, so the line joins the group the text ended up in.
    engine::Group* holder = object->parent();
    if (!c || !holder) {
      ui.log.write("TEXT", "Underlined text " + text(frame, "_name") + " needs a color and a group", 3);
    } else {
      const double yl = object->y + num(frame, "y_line").value_or(0);
      // The line reaches half the text's width to either side of its x: x = 100 and width 60 give
      // 70 to 130. y_line shifts it from the text's y.
      const double half = object->width() / 2;
      auto line = engine::Line::create({{object->x - half, yl}, {object->x + half, yl}});
      line->x = object->x - half;
      line->y = yl;
      line->setStrokeColor(c->r, c->g, c->b);
      line->strokeWidth = 1;
      // Inserting at the text's own index puts the line directly beneath the text. The index
      // exists because holder is the text's parent.
      holder->insert(*holder->indexOf(object.get()), line);
    }
  }
  return object;
}

// Fills the options first and creates the button from them; placement details such as alpha and
// anchors are applied to the finished object.
std::shared_ptr<engine::PushButton> createButton(const UiContext& ui, const Value& frame, engine::Group* parent,
                                                 const ButtonHandlers& handlers) {
  engine::PushButtonOptions o;
  o.name = text(frame, "_name");
  o.label = textFor(ui.texts, text(frame, "label"));
  o.x = num(frame, "x").value_or(0);
  o.y = num(frame, "y").value_or(0);
  o.width = num(frame, "w").value_or(0);
  o.height = num(frame, "h").value_or(0);
  if (field(frame, "dir") == "doc") o.folder = engine::Folder::Documents;
  if (frame.contains("defaultFile")) o.defaultFile = text(frame, "defaultFile");
  // The cached size of the default picture replaces w and h, unless the record opts out or the
  // picture is not in the cache.
  if (!o.defaultFile.empty() && !presentAndNotFalse(frame, "_ignoreImageResize")) {
    const ImageSize size = ui.imageSizes.getSize(o.defaultFile, engine::Folder::Resource);
    if (size.found) o.width = size.w, o.height = size.h;
  }
  if (frame.contains("overFile")) o.overFile = text(frame, "overFile");
  if (presentAndNotFalse(frame, "textOnly")) o.textOnly = true;
  // Two forms are accepted: one colour array for both states, or an object with "default" and
  // "over", where a missing entry keeps the option's own colour.
  const Value& labelColor = field(frame, "labelColor");
  if (auto c = colorOf(labelColor)) {
    o.labelColorDefault = o.labelColorOver = *c;
  } else if (labelColor.is_object()) {
    if (auto d = colorOf(field(labelColor, "default"))) o.labelColorDefault = *d;
    if (auto v = colorOf(field(labelColor, "over"))) o.labelColorOver = *v;
  }
  if (auto v = num(frame, "labelXOffset")) o.labelXOffset = *v;
  if (auto v = num(frame, "labelYOffset")) o.labelYOffset = *v;
  if (frame.contains("labelAlign")) o.labelAlign = text(frame, "labelAlign");
  o.onRelease = handlers.onRelease;
  o.onEvent = handlers.onEvent;
  if (auto v = num(frame, "fontSize")) o.fontSize = *v;
  if (frame.contains("font")) o.font = fontOf(ui, frame["font"]);
  // Must come after the label and the font are set, since both are measured. newFontSize is
  // applied afterwards and overrides the fitted size.
  const auto fitSize = num(frame, "fontSize"), fitMin = num(frame, "fontSizeMin"), fitWidth = num(frame, "widthFont");
  if (fitSize && fitMin && fitWidth) o.fontSize = fitFontSize(ui, o.label, o.font, *fitWidth, *fitSize, *fitMin);
  if (auto v = num(frame, "newFontSize")) o.fontSize = *v;
  // This can only switch the option on; a false or missing value leaves the engine's default.
  if (presentAndNotFalse(frame, "isEnabled")) o.isEnabled = true;
  if (auto v = num(frame, "cornerRadius")) o.cornerRadius = *v;
  if (auto c = colorOf(field(frame, "color"))) o.fillDefault = o.fillOver = *c;
  auto button = engine::PushButton::create(ui.app, parent, o);
  applyCommon(*button, frame, true);
  // Repeats the anchors through the button's own setter, which takes both axes at once, so the
  // other axis is passed back unchanged.
  if (auto v = num(frame, "anchorX")) button->setAnchor(*v, button->anchorY);
  if (auto v = num(frame, "anchorY")) button->setAnchor(button->anchorX, *v);
  if (field(frame, "isHitTestable").is_boolean()) button->isHitTestable = frame["isHitTestable"].get<bool>();
  return button;
}

// Translates the record into the description that newImage expects, with path becoming imageName.
std::shared_ptr<engine::Group> sliceImage(const UiContext& ui, const Value& frame, engine::Group* parent) {
  Value d = Value::object();
  d["imageName"] = field(frame, "path");
  for (const char* key : {"left", "right", "top", "bottom", "defaultSize", "newSize", "anchorX"}) {
    // Only keys that are present are copied, so newImage's own defaults hold for the rest.
    if (frame.contains(key)) d[key] = frame[key];
  }
  // The function shares its name with the namespace; this resolves because lookup before "::"
  // ignores functions.
  auto group = sliceImage::newImage(ui.app.display(), ui.log, d);
  if (!group) group = engine::Group::create();  // the picture is missing: an empty, placeable group
  if (auto v = num(frame, "x")) group->x = *v;
  if (auto v = num(frame, "y")) group->y = *v;
  if (parent)
    parent->insert(group);
  else
    ui.app.display().stage().insert(group);
  return group;
}

// The handlers are moved into the options, and the optional background comes back beside the list
// so that the caller can manage both.
ListResult createList(const UiContext& ui, const Value& frame, engine::Group* parent,
                      std::function<void(const engine::RowRenderEvent&)> onRowRender,
                      std::function<void(const engine::RowTouchEvent&)> onRowTouch) {
  ui.log.write("LANG", "Frame: " + tostring(frame), 1);
  engine::TableViewOptions o;
  o.name = text(frame, "_name");
  o.x = num(frame, "x").value_or(0);
  o.y = num(frame, "y").value_or(0);
  o.width = num(frame, "w").value_or(o.width);
  o.height = num(frame, "h").value_or(o.height);
  if (presentAndNotFalse(frame, "hideBackground")) o.hideBackground = true;
  if (presentAndNotFalse(frame, "hideScrollBar")) o.hideScrollBar = true;
  if (auto v = num(frame, "topPadding")) o.topPadding = *v;
  if (auto v = num(frame, "bottomPadding")) o.bottomPadding = *v;
  if (auto v = num(frame, "maxVelocity")) o.maxVelocity = *v;
  if (auto v = num(frame, "rowTouchDelay")) o.rowTouchDelay = *v;
  if (presentAndNotFalse(frame, "isBounceEnabled")) o.isBounceEnabled = true;
  o.onRowRender = std::move(onRowRender);
  o.onRowTouch = std::move(onRowTouch);
  ListResult result;
  if (const Value& bg = field(frame, "background"); bg.is_object()) {
    // Works on a copy, because the list's position is written into it and createImage may change
    // its size. The background is created before the table and therefore lies beneath it in the
    // same parent.
    Value image = bg;
    image["x"] = o.x;
    image["y"] = o.y;
    result.background = createImage(ui, image, parent).image;
  }
  result.list = engine::TableView::create(ui.app, parent, o);
  if (auto v = num(frame, "alpha")) result.list->alpha = *v;
  return result;
}

// Fits a picture inside W by H with its proportions kept. It is empty when the picture cannot be
// loaded or the box has no area.
std::optional<Fit> aspectRatio(const UiContext& ui, const std::string& path, engine::Folder folder, double W,
                               double H) {
  auto bitmap = ui.app.display().loadBitmap(path, folder);
  if (!bitmap || W <= 0 || H <= 0) return std::nullopt;
  const double w = bitmap->width(), h = bitmap->height();
  // The larger ratio decides, so neither side overflows. A 200 by 100 picture in a 100 by 100 box
  // has s = 2 and becomes 100 by 50.
  const double s = std::max(w / W, h / H);
  // The first two values are half the difference between the fitted size and the box, so they are
  // zero or negative: 0 and -25 in that example.
  return Fit{(w / s - W) / 2, (h / s - H) / 2, w / s, h / s};
}

}  // namespace vantrel::uiKit
