/*
 * Draws a text box and holds its text. The field itself marks a place in the display tree, while
 * its visible picture, the face, lives in the input's overlay group and is moved onto that place
 * by follow. Changes to text or style go through redraw, which lays out label, caret and
 * background inside the face. Tapping the face asks the TextInput for focus, and that object then
 * edits text_ and reports through fire. Text is decoded and encoded again on its way in, so text_
 * holds valid UTF-8.
 */
#include "engine/widgets/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "widget_support.hpp"

namespace engine {

namespace {

constexpr double kPadding = 4;
const char* const kDot = "\xE2\x80\xA2";  // U+2022

// Code points of UTF-8 text; broken sequences are dropped.
std::vector<char32_t> decode(const std::string& s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0
    // gives 3. A stray continuation byte such as 0x82 gives -1 and is skipped.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    // False when the text ends inside the sequence, which also keeps s[i + k] in range.
    bool ok = i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Only the lead byte is skipped, so good text after a cut sequence survives: 0xE2 followed by
    // 'A' yields 'A'.
    if (!ok || cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Besides pictures this covers the joiner U+200D, the variation selector U+FE0F and the tag
// characters, which would otherwise stay behind as invisible characters once the pictures are
// filtered out.
bool isEmoji(char32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || cp == 0xFE0F || cp == 0x200D ||
         (cp >= 0xE0020 && cp <= 0xE007F);
}

bool isDigit(char32_t cp) { return cp >= '0' && cp <= '9'; }

// Boxes that don't overlap give a negative width or height, which follow reads as nothing to show.
Bounds intersect(const Bounds& a, const Bounds& b) {
  return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
}

}  // namespace

TextField::TextField(TextInput& input, const TextFieldOptions& options)
    : input_(input), options_(options), text_(options.text) {
  name = options.name;
  x = options.x;
  y = options.y;
  anchorX = options.anchorX;
  anchorY = options.anchorY;
  // Typed text must stay text even when it was given broken.
  text_.clear();
  for (const char32_t cp : decode(options.text)) encode(cp, text_);
}

std::shared_ptr<TextField> TextField::create(TextInput& input, Group* parent, const TextFieldOptions& options) {
  std::shared_ptr<TextField> field(new TextField(input, options));
  (parent ? *parent : input.display().stage()).insert(field);
  field->build();
  // The order counts: build creates the face that add records, and follow then places it.
  input.add(field);
  field->follow();
  return field;
}

void TextField::build() {
  Display& display = input_.display();
  face_ = display.newGroup(&input_.overlay());
  face_->name = name.empty() ? "" : name + ".face";
  background_ = display.newRect(face_.get(), 0, 0, options_.width, options_.height);
  background_->anchorX = background_->anchorY = 0;
  background_->isHitTestable = true;  // hit without a background too
  inner_ = display.newGroup(face_.get());
  TextOptions text;
  text.font = options_.font;
  text.fontSize = options_.fontSize;
  label_ = display.newText(inner_.get(), text, 0, 0);
  caret_ = display.newRect(inner_.get(), 0, 0, 1.5, options_.fontSize * 1.2);
  caret_->fill = options_.textColor;

  const auto weak = widgets::weakOf(*this);
  // The field keeps every touch, as a platform text box does.
  face_->addTouchListener([](const TouchEvent&) { return true; });
  face_->addTapListener([weak](const TapEvent&) {
    if (auto self = widgets::liveOrNull(weak)) self->input_.setFocus(self.get());
    return true;
  });
  redraw();
}

std::string TextField::displayedText() const {
  if (text_.empty()) return options_.placeholder;
  if (!options_.isSecure) return text_;
  std::string dots;
  // One dot for each code point, not each byte, so a two-byte letter shows as one dot.
  for (std::size_t i = 0, n = decode(text_).size(); i < n; ++i) dots += kDot;
  return dots;
}

std::string TextField::filter(const std::string& utf8) const {
  const std::string& type = options_.inputType;
  // A separator already in the field counts too: with "3.5" stored, typing "1.2" lets only "12"
  // through.
  bool separator = type == "decimal" && (text_.find('.') != std::string::npos || text_.find(',') != std::string::npos);
  std::string out;
  for (const char32_t cp : decode(utf8)) {
    // Control characters, line breaks and tabs among them, are dropped for all input types.
    if (cp < 0x20 || cp == 0x7F) continue;
    bool keep = true;
    if (type == "number") {
      keep = isDigit(cp);
    } else if (type == "decimal") {
      keep = isDigit(cp) || ((cp == '.' || cp == ',') && !separator);
      if (keep && !isDigit(cp)) separator = true;
    } else if (type == "phone") {
      keep = isDigit(cp) || std::u32string_view(U"+*#()- ").find(cp) != std::u32string_view::npos;
    } else if (type == "no-emoji") {
      keep = !isEmoji(cp);
    }
    if (keep) encode(cp, out);
  }
  return out;
}

void TextField::setText(const std::string& text) {
  text_.clear();
  for (const char32_t cp : decode(text)) encode(cp, text_);
  redraw();
}

void TextField::setPlaceholder(const std::string& text) {
  options_.placeholder = text;
  redraw();
}

void TextField::setSecure(bool secure) {
  options_.isSecure = secure;
  redraw();
}

void TextField::setAlign(const std::string& align) {
  options_.align = align;
  redraw();
}

void TextField::setFont(const std::string& font, double size) {
  options_.font = font;
  if (size > 0) options_.fontSize = size;
  label_->setFont(options_.font);
  label_->setFontSize(options_.fontSize);
  caret_->setHeight(options_.fontSize * 1.2);
  redraw();
}

void TextField::setTextColor(Color color) {
  options_.textColor = color;
  caret_->fill = color;
  redraw();
}

void TextField::setHasBackground(bool on) {
  options_.hasBackground = on;
  redraw();
}

Bounds TextField::localBounds() const {
  const double w = options_.width, h = options_.height;
  return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

void TextField::setWidth(double w) {
  options_.width = w;
  redraw();
}

void TextField::setHeight(double h) {
  options_.height = h;
  redraw();
}

bool TextField::setProperty(const std::string& key, double value) {
  if (!Group::setProperty(key, value)) return false;
  // The anchor shifts the parts inside the face, so it needs a new layout; for a change of
  // position, scale or alpha, follow is enough.
  if (key == "anchorX" || key == "anchorY") redraw();
  follow();
  return true;
}

void TextField::redraw() {
  if (!face_) return;
  const double w = options_.width, h = options_.height;
  const double left = -anchorX * w, top = -anchorY * h;
  background_->x = left;
  background_->y = top;
  background_->setWidth(w);
  background_->setHeight(h);
  background_->isVisible = options_.hasBackground;
  background_->fill = {1, 1, 1, 1};
  background_->setStrokeColor(0.6, 0.6, 0.6);
  background_->strokeWidth = 1;

  inner_->x = left;
  inner_->y = top;
  inner_->clip = Bounds{kPadding / 2, 0, w - kPadding / 2, h};

  const bool empty = text_.empty();
  label_->setText(displayedText());
  label_->fill = empty ? options_.placeholderColor : options_.textColor;
  const std::string& align = options_.align;
  double anchor = align == "center" ? 0.5 : align == "right" ? 1 : 0;
  double lx = align == "center" ? w / 2 : align == "right" ? w - kPadding : kPadding;
  // Text longer than the box shows its end, where typing goes on.
  if (!empty && label_->width() > w - 2 * kPadding) {
    // With a width of 100 the text has 92 to fill; wider text is anchored by its right end at 96.
    anchor = 1;
    lx = w - kPadding;
  }
  label_->anchorX = anchor;
  label_->anchorY = 0.5;
  label_->x = lx;
  label_->y = h / 2;

  caret_->anchorX = 0;
  caret_->anchorY = 0.5;
  const double emptyX = align == "center" ? w / 2 : align == "right" ? w - kPadding : kPadding;
  // The caret sits at the text's right edge: left-aligned text 40 wide starts at 4 and puts it at
  // 44, while overflowing text with anchor 1 puts it at lx.
  caret_->x = empty ? emptyX : lx + (1 - anchor) * label_->width();
  caret_->y = h / 2;
  caret_->isVisible = hasFocus();
}

void TextField::follow() {
  if (!face_ || face_->isRemoved()) return;
  bool visible = onStage();
  double alphaAll = 1;
  // The face isn't a child of these groups, so their visibility and alpha have to be gathered by
  // hand; two levels of 0.5 give 0.25.
  for (const DisplayObject* o = this; o && visible; o = o->parent()) {
    if (!o->isVisible) visible = false;
    alphaAll *= o->alpha;
  }
  const Affine m = contentTransform();
  face_->x = m.tx;
  face_->y = m.ty;
  const double sx = std::hypot(m.a, m.b);
  face_->xScale = sx;
  // The determinant carries the sign of a mirrored transform into yScale. For a = 0, b = 2 and a
  // determinant of 6, xScale is 2, yScale 3 and rotation 90 degrees.
  face_->yScale = sx > 0 ? m.determinant() / sx : 0;
  face_->rotation = std::atan2(m.b, m.a) * 180.0 / M_PI;

  // The clips of the groups around the field also cut its picture.
  std::optional<Bounds> clip;
  for (const Group* g = parent(); g; g = g->parent()) {
    if (!g->clip) continue;
    // Each clip is taken from its group's space to content space, where clips of different groups
    // can be cut with one another.
    const Bounds b = transformBounds(g->contentTransform(), *g->clip);
    clip = clip ? intersect(*clip, b) : b;
  }
  face_->clip.reset();
  if (clip) {
    // Needs the position, scale and rotation set above, since it maps the clip back into the
    // face's own space.
    const Bounds local = transformBounds(face_->contentTransform().inverse(), *clip);
    const Bounds shown = intersect(local, localBounds());
    if (shown.width() <= 0 || shown.height() <= 0) visible = false;
    face_->clip = local;
  }
  face_->isVisible = visible && alphaAll > 0;
  face_->alpha = alphaAll;
}

void TextField::fire(UserInputEvent event) {
  if (!options_.listener) return;
  event.target = this;
  // A copy, so the function being run survives if the listener replaces the one in the options.
  auto listener = options_.listener;
  input_.loop().guard([&] { listener(event); }, "userInput");
}

}  // namespace engine
