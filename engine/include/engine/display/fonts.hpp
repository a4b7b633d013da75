#pragma once

#include <map>
#include <string>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Maps the font names that layouts use to TTF files and keeps opened fonts.
class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  void registerFont(const std::string& name, const std::string& path);
  // The TTF file for a name: registered, else the name itself when it is a
  // file, else the default font.
  std::string resolve(const std::string& name) const;
  void setDefaultFont(const std::string& path) { defaultFont_ = path; }
  const std::string& defaultFont() const { return defaultFont_; }
  // An open font at a pixel size, or null when no file can be opened.
  TTF_Font* open(const std::string& name, int pixelSize);

 private:
  std::map<std::string, std::string> names_;
  std::map<std::pair<std::string, int>, TTF_Font*> open_;
  std::string defaultFont_;
};

}  // namespace engine
