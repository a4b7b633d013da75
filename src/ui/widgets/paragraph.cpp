/*
 * Wraps a text into lines and shows each as its own text object in one group. create() and
 * refreshText() resolve the text and call layout(), which splits it into words, fills lines by
 * measuring real text objects, then stacks them interline apart and shifts the group by its
 * vertical anchor. elements_ and group_ hold what destroy() must remove, so it has to run before
 * another layout.
 */
#include "ui/widgets/paragraph.hpp"

#include <algorithm>

#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

std::string join(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> Paragraph::splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == ' ') {
      // Runs of spaces yield no empty words: "a  b " gives "a" and "b". The clear() after the move
      // puts the string back into a known state.
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::shared_ptr<Paragraph> Paragraph::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<Paragraph>(ui);
  self->frame_ = frame.is_object() ? frame : Value::object();
  if (parent) self->masterGroup_ = std::static_pointer_cast<engine::Group>(parent->shared_from_this());
  self->text_ = textFor(ui.texts, widgetValues::text(self->frame_, "text"));
  self->layout();
  return self;
}

double Paragraph::measure(const std::string& text) const {
  Value copy = frame_;
  // Without a width the probe is not told to wrap, so its width is that of the whole string. One
  // text object is made and removed per measurement, which makes long texts costly.
  copy.erase("w");
  auto probe = uiKit::createText(ui_, text, copy, nullptr, masterGroup_.get());
  const double width = probe->width();
  probe->removeSelf();
  return width;
}

void Paragraph::layout() {
  splitted_ = splitWords(text_);
  lines_.clear();
  elements_.clear();
  // A width of 0 or less takes one word per line: every line ends at its first word.
  const double w = widgetValues::number(frame_, "w").value_or(0);
  const std::size_t n = splitted_.size();
  std::size_t s = 0;
  while (s < n) {
    std::size_t k = s;
    double width = 0;
    Line line;
    line.lineStart = s;
    while (k < n) {
      // The width tested is that of the words already taken, so a line ends once it reaches w, and
      // its last word may stick out. With w 100 and widths of 60 for one word and 110 for two, the
      // line keeps both. The k > s test guarantees at least one word, without which the outer loop
      // would not advance.
      if (k > s && width >= w) break;
      std::string joined = join(splitted_, s, k + 1);
      // A newline closes the line after the word that holds it: "one", "two\n" and "three" give
      // "one two" and then "three".
      if (joined.find('\n') != std::string::npos) {
        joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
        line.lineText = joined;
        ++k;
        break;
      }
      width = measure(joined);
      line.lineText = joined;
      ++k;
    }
    line.lineEnd = k;
    lines_.push_back(std::move(line));
    s = k;
  }

  const double interline = widgetValues::number(frame_, "interline").value_or(0);
  auto group = uiKit::createGroup(ui_, frame_, masterGroup_.get());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Value copy = frame_;
    copy["x"] = 0;
    copy["y"] = interline * static_cast<double>(i);
    copy.erase("w");
    elements_.push_back(uiKit::createText(ui_, lines_[i].lineText, copy, nullptr, group.get()));
  }
  height_ = lines_.empty() ? 0 : interline * static_cast<double>(lines_.size() - 1);
  if (!widgetValues::number(frame_, "anchorY")) frame_["anchorY"] = 0.5;
  group->y -= height_ * widgetValues::number(frame_, "anchorY").value_or(0.5);
  group_ = group;
}

void Paragraph::refreshText(const std::string& text) {
  text_ = textFor(ui_.texts, text);
  // layout() clears elements_ and replaces group_, so the old objects must be removed while their
  // handles still exist.
  destroy();
  layout();
}

void Paragraph::destroy() {
  for (auto& e : elements_) {
    if (auto* t = e.get()) t->removeSelf();
  }
  elements_.clear();
  // The group would otherwise pile up, one per refresh.
  if (auto* g = group_.get()) g->removeSelf();
}

std::vector<engine::Text*> Paragraph::lineTexts() const {
  std::vector<engine::Text*> out;
  for (const auto& e : elements_) out.push_back(e.get());
  return out;
}

Paragraph::Size Paragraph::getSize() const {
  Size size;
  size.width = widgetValues::number(frame_, "w").value_or(0);
  // A single line reports its real width; otherwise the frame's w stands, even if a line is wider.
  // The font size is added to the height, so 40 with a font of 16 gives 56.
  if (elements_.size() == 1 && elements_[0]) size.width = elements_[0]->width();
  size.height = height_ + widgetValues::number(frame_, "fontSize").value_or(0);
  return size;
}

Paragraph::Size Paragraph::calculateSize(const UiContext& ui, const std::string& text, double w, double fontSize,
                                         double interline, double anchorX, const std::string& font) {
  auto holder = ui.app.display().newGroup(nullptr);
  Value frame = {{"text", text}, {"w", w}, {"fontSize", fontSize}, {"interline", interline}, {"anchorX", anchorX}};
  if (!font.empty()) frame["font"] = font;
  auto paragraph = create(ui, frame, holder.get());
  Size size;
  size.height = paragraph->height();
  // The widths must be read before destroy(), which empties the list of lines.
  for (auto* t : paragraph->lineTexts()) {
    if (t) size.width = std::max(size.width, t->width());
  }
  paragraph->destroy();
  holder->removeSelf();
  return size;
}

}  // namespace vantrel
