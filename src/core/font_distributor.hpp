#pragma once

#include <map>
#include <string>

#include "core/value.hpp"

namespace engine {
class FontRegistry;
}

namespace vantrel {

// The layout font keys ("cb", "m", "h", "b", "prem") to the font names of each
// platform, and those names to the font files installed here.
class FontDistributor {
 public:
  struct Names {
    std::string android;
    std::string apple;
  };

  // The device is "apple" when its model name begins with "iP", else "android".
  // Reads the config's platform at every lookup.
  FontDistributor(const std::string& deviceModel, const Value& config);

  // The font name of a layout key for this device ("Arial" for every key in the
  // Android simulator); an unknown key gives the regular font's name.
  std::string getFont(const std::string& key) const;

  const std::string& device() const { return device_; }
  const std::map<std::string, Names>& fonts() const { return fonts_; }

  // The file behind each font name; names that have none draw in the default font.
  static const std::map<std::string, std::string>& fontFiles();
  // Tells the engine where each font name's file is.
  static void installFonts(engine::FontRegistry& registry);

 private:
  const Value& config_;
  std::string device_;
  std::map<std::string, Names> fonts_;
};

}  // namespace vantrel
