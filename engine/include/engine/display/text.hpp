#pragma once

#include <memory>
#include <string>

#include "engine/display/display_object.hpp"

namespace engine {

class FontRegistry;

struct TextOptions {
  std::string text;
  std::string font;  // a name known to the font registry, or a TTF path
  double fontSize = 14;
  double width = 0;            // 0: one line per newline, no wrapping
  double height = 0;           // 0: as tall as the text
  std::string align = "left";  // "left", "center", "right" (for wrapped text)
};

// A text drawn with a TTF font; its size is measured, in content units.
class Text : public DisplayObject {
 public:
  using DisplayObject::setProperty;
  static std::shared_ptr<Text> create(FontRegistry& fonts, const TextOptions& options);

  const std::string& text() const { return options_.text; }
  void setText(const std::string& text);
  double fontSize() const { return options_.fontSize; }
  void setFontSize(double size);
  const std::string& font() const { return options_.font; }
  void setFont(const std::string& font);
  const TextOptions& options() const { return options_; }

  double width() const override;
  double height() const override;
  void setWidth(double) override {}
  void setHeight(double) override {}
  bool setProperty(const std::string& key, double value) override;
  std::optional<double> getProperty(const std::string& key) const override;

  // The text rendered at pixelsPerUnit pixels for one content unit; cached
  // until the text, font or size changes. Empty text gives no bitmap.
  std::shared_ptr<Bitmap> raster(double pixelsPerUnit) const;

 private:
  Text(FontRegistry& fonts, const TextOptions& options);
  void invalidate();
  void measure() const;

  FontRegistry& fonts_;
  TextOptions options_;
  mutable bool measured_ = false;
  mutable double measuredWidth_ = 0, measuredHeight_ = 0;
  mutable std::shared_ptr<Bitmap> raster_;
  mutable double rasterScale_ = 0;
};

}  // namespace engine
