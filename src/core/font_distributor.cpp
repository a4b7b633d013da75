#include "core/font_distributor.hpp"

#include "core/services.hpp"
#include "engine/display/fonts.hpp"

namespace vantrel {

namespace {
// Debian's fonts-dejavu-core and fonts-dejavu-extra.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
}  // namespace

FontDistributor::FontDistributor(const std::string& deviceModel)
    : device_(deviceModel.rfind("iP", 0) == 0 ? "apple" : "android"),
      fonts_{
          {"cb", {"futuracb", "AvenirNextCondensed-Bold"}},
          {"m", {"Montserrat-Regular", "Montserrat-Regular"}},
          {"h", {"Montserrat-Light", "Montserrat-Light"}},
          {"b", {"Montserrat-Bold", "Montserrat-Bold"}},
          {"prem", {"Montserrat-Bold", "AvenirNext-Bold"}},
      } {}

std::string FontDistributor::getFont(const std::string& key) const {
  const Value& config = services().config;
  if (truthy(field(config, "android")) && truthy(field(config, "simulator"))) return "Arial";
  auto it = fonts_.find(key);
  if (it == fonts_.end()) it = fonts_.find("m");
  return device_ == "apple" ? it->second.apple : it->second.android;
}

const std::map<std::string, std::string>& FontDistributor::fontFiles() {
  static const std::map<std::string, std::string> files = {
      {"futuracb", std::string(kFontFolder) + "DejaVuSansCondensed-Bold.ttf"},
      {"AvenirNextCondensed-Bold", std::string(kFontFolder) + "DejaVuSansCondensed-Bold.ttf"},
      {"Montserrat-Regular", std::string(kFontFolder) + "DejaVuSans.ttf"},
      {"Montserrat-Light", std::string(kFontFolder) + "DejaVuSans-ExtraLight.ttf"},
      {"Montserrat-Bold", std::string(kFontFolder) + "DejaVuSans-Bold.ttf"},
      {"AvenirNext-Bold", std::string(kFontFolder) + "DejaVuSans-Bold.ttf"},
      {"Arial", std::string(kFontFolder) + "DejaVuSans.ttf"},
  };
  return files;
}

void FontDistributor::installFonts(engine::FontRegistry& registry) {
  for (const auto& [name, file] : fontFiles()) registry.registerFont(name, file);
}

}  // namespace vantrel
