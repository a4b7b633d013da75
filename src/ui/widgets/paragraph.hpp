#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/text.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A text wrapped greedily into lines of width `w`, `interline` apart.
class Paragraph : public Widget {
 public:
  struct Line {
    std::size_t lineStart = 0, lineEnd = 0;  // words [lineStart, lineEnd)
    std::string lineText;
  };
  struct Size {
    double width = 0, height = 0;
  };

  explicit Paragraph(const UiContext& ui) : ui_(ui) {}
  static std::shared_ptr<Paragraph> create(const UiContext& ui, const Value& frame, engine::Group* parent);
  // Lays out a throw-away paragraph: height without the font size, width of the widest line.
  static Size calculateSize(const UiContext& ui, const std::string& text, double w, double fontSize, double interline,
                            double anchorX, const std::string& font);
  // Words at spaces; a newline stays inside its word.
  static std::vector<std::string> splitWords(const std::string& text);

  engine::DisplayObject* element() const override { return group_.get(); }
  std::string type() const override { return "paragraph"; }
  void refreshText(const std::string& text) override;
  bool hasDestroy() const override { return true; }
  void destroy() override;

  Size getSize() const;
  const std::vector<Line>& lines() const { return lines_; }
  const std::string& text() const { return text_; }
  double height() const { return height_; }
  std::vector<engine::Text*> lineTexts() const;

 private:
  void layout();
  double measure(const std::string& text) const;

  UiContext ui_;
  Value frame_;
  engine::Handle<engine::Group> masterGroup_, group_;
  std::string text_;
  std::vector<std::string> splitted_;
  std::vector<Line> lines_;
  std::vector<engine::Handle<engine::Text>> elements_;
  double height_ = 0;
};

}  // namespace vantrel
