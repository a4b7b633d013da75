/*
 * Turns a string, a font and a size into dimensions in content units and into a bitmap for a
 * requested output scale. Both results are worked out on demand and cached: the setters drop them
 * through invalidate(), width() and height() go through measure(), and raster() measures first,
 * then lays out the same lines again and draws them at the output's pixel size. Line breaks and
 * spacing come from the measuring size, so they do not depend on the output scale.
 */
#include "engine/display/text.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/display/fonts.hpp"
#include "text_layout.hpp"

namespace engine {

namespace {
// Sizes are measured at twice the content size so that they barely depend on
// rounding of the font's pixel size.
constexpr double kMeasureScale = 2.0;

int pixelSize(double fontSize, double scale) { return std::max(1, static_cast<int>(std::lround(fontSize * scale))); }
}  // namespace

Text::Text(FontRegistry& fonts, const TextOptions& options)
    : DisplayObject(ObjectKind::Text), fonts_(fonts), options_(options) {}

std::shared_ptr<Text> Text::create(FontRegistry& fonts, const TextOptions& options) {
  return std::shared_ptr<Text>(new Text(fonts, options));
}

void Text::invalidate() {
  measured_ = false;
  raster_.reset();
  rasterScale_ = 0;
}

void Text::setText(const std::string& text) {
  if (text == options_.text) return;
  options_.text = text;
  invalidate();
}

void Text::setFontSize(double size) {
  if (size == options_.fontSize) return;
  options_.fontSize = size;
  invalidate();
}

void Text::setFont(const std::string& font) {
  if (font == options_.font) return;
  options_.font = font;
  invalidate();
}

void Text::measure() const {
  if (measured_) return;
  // Set before the font is opened, so a failed open is not retried here until invalidate() runs;
  // until then the size is the one given in the options.
  measured_ = true;
  TTF_Font* font = fonts_.open(options_.font, pixelSize(options_.fontSize, kMeasureScale));
  if (!font) {
    measuredWidth_ = options_.width;
    measuredHeight_ = options_.height;
    return;
  }
  // In measuring pixels, floored so that the limit never exceeds the box: a width of 50.3 gives
  // 100. 0 turns wrapping off.
  const int wrap = options_.width > 0 ? static_cast<int>(std::floor(options_.width * kMeasureScale)) : 0;
  const auto lines = layoutLines(font, options_.text, wrap);
  int widest = 0;
  for (const auto& line : lines) widest = std::max(widest, lineWidth(font, line));
  // A width or height above 0 in the options wins; otherwise measuring pixels are turned back into
  // units, so a widest line of 101 gives 50.5.
  measuredWidth_ = options_.width > 0 ? options_.width : widest / kMeasureScale;
  const double natural =
      static_cast<double>(TTF_FontLineSkip(font)) * static_cast<double>(lines.size()) / kMeasureScale;
  measuredHeight_ = options_.height > 0 ? options_.height : natural;
}

double Text::width() const {
  measure();
  return measuredWidth_;
}

double Text::height() const {
  measure();
  return measuredHeight_;
}

bool Text::setProperty(const std::string& key, double value) {
  if (key == "size" || key == "fontSize") {
    setFontSize(value);
    return true;
  }
  return DisplayObject::setProperty(key, value);
}

std::optional<double> Text::getProperty(const std::string& key) const {
  if (key == "size" || key == "fontSize") return options_.fontSize;
  return DisplayObject::getProperty(key);
}

std::shared_ptr<Bitmap> Text::raster(double pixelsPerUnit) const {
  if (options_.text.empty() || pixelsPerUnit <= 0) return nullptr;
  // Only the last scale is kept, so alternating between two scales draws anew each time. A null
  // result is not cached.
  if (raster_ && rasterScale_ == pixelsPerUnit) return raster_;
  measure();
  TTF_Font* measureFont = fonts_.open(options_.font, pixelSize(options_.fontSize, kMeasureScale));
  TTF_Font* font = fonts_.open(options_.font, pixelSize(options_.fontSize, pixelsPerUnit));
  if (!font || !measureFont) return nullptr;

  // Break lines where measuring broke them, so size and picture agree at any scale.
  const int wrap = options_.width > 0 ? static_cast<int>(std::floor(options_.width * kMeasureScale)) : 0;
  const auto lines = layoutLines(measureFont, options_.text, wrap);
  // Rounded up so that a partly covered last pixel still has room: 50.5 units at scale 1.5 are
  // 75.75, hence 76.
  const int w = std::max(1, static_cast<int>(std::ceil(measuredWidth_ * pixelsPerUnit)));
  const int h = std::max(1, static_cast<int>(std::ceil(measuredHeight_ * pixelsPerUnit)));
  auto bitmap = Bitmap::blank(w, h);
  if (!bitmap) return nullptr;
  const double skip = static_cast<double>(TTF_FontLineSkip(measureFont)) / kMeasureScale * pixelsPerUnit;
  const SDL_Color white{255, 255, 255, 255};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but keeps its height, because y comes from the index.
    if (lines[i].empty()) continue;
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, lines[i].c_str(), white);
    if (!line) continue;
    // Glyph widths do not scale exactly with the size: a line a little wider
    // here than where it was measured is narrowed to fit rather than cut.
    const int lineW = std::min(line->w, w);
    int x = 0;
    if (options_.align == "center")
      x = (w - lineW) / 2;
    else if (options_.align == "right")
      x = w - lineW;
    SDL_Rect dst{x, static_cast<int>(std::lround(static_cast<double>(i) * skip)), lineW, line->h};
    // Copies the glyph pixels with their alpha as they are, instead of blending them with what the
    // bitmap holds.
    SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
    if (lineW == line->w)
      SDL_BlitSurface(line, nullptr, bitmap->surface(), &dst);
    else
      SDL_BlitScaled(line, nullptr, bitmap->surface(), &dst);
    SDL_FreeSurface(line);
  }
  raster_ = bitmap;
  rasterScale_ = pixelsPerUnit;
  return raster_;
}

}  // namespace engine
