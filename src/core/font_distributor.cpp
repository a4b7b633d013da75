/*
 * Translates a layout's short font key into a font name for the device, and maps those names to
 * font files. installFonts registers the files with the engine under the same names that getFont
 * returns, so the two tables must agree: a new name in the constructor also needs an entry in
 * fontFiles.
 */
#include "core/font_distributor.hpp"

#include "engine/display/fonts.hpp"

namespace vantrel {

namespace {
// The closest packaged families to the typefaces the layouts name: Lato for
// the sans weights, League Spartan for the condensed bold of numbers and
// scores (Debian's fonts-lato and fonts-league-spartan).
constexpr const char* kLato = "/usr/share/fonts/truetype/lato/";
constexpr const char* kSpartan = "/usr/share/fonts/opentype/league-spartan/";
}  // namespace

// The rfind from position 0 is a prefix test: "iPhone" and "iPad" count as "apple". The config is
// held by reference and must outlive this object.
FontDistributor::FontDistributor(const std::string& deviceModel, const Value& config)
    : config_(config),
      device_(deviceModel.rfind("iP", 0) == 0 ? "apple" : "android"),
      fonts_{
          {"cb", {"futuracb", "AvenirNextCondensed-Bold"}}, {"m", {"Montserrat-Regular", "Montserrat-Regular"}},
          {"h", {"Montserrat-Light", "Montserrat-Light"}},  {"b", {"Montserrat-Bold", "Montserrat-Bold"}},
          {"prem", {"Montserrat-Bold", "AvenirNext-Bold"}},
      } {}

std::string FontDistributor::getFont(const std::string& key) const {
  if (truthy(field(config_, "android")) && truthy(field(config_, "simulator"))) return "Arial";
  auto it = fonts_.find(key);
  // The entry "m" must stay in the table, because the iterator is dereferenced below without
  // another check.
  if (it == fonts_.end()) it = fonts_.find("m");
  return device_ == "apple" ? it->second.apple : it->second.android;
}

const std::map<std::string, std::string>& FontDistributor::fontFiles() {
  // Several names may share a file; both platforms' names for "cb" lead to the same one.
  static const std::map<std::string, std::string> files = {
      {"futuracb", std::string(kSpartan) + "LeagueSpartan-Bold.otf"},
      {"AvenirNextCondensed-Bold", std::string(kSpartan) + "LeagueSpartan-Bold.otf"},
      {"Montserrat-Regular", std::string(kLato) + "Lato-Regular.ttf"},
      {"Montserrat-Light", std::string(kLato) + "Lato-Light.ttf"},
      {"Montserrat-Bold", std::string(kLato) + "Lato-Bold.ttf"},
      {"AvenirNext-Bold", std::string(kLato) + "Lato-Heavy.ttf"},
      {"Arial", std::string(kLato) + "Lato-Regular.ttf"},
  };
  return files;
}

void FontDistributor::installFonts(engine::FontRegistry& registry) {
  for (const auto& [name, file] : fontFiles()) registry.registerFont(name, file);
}

}  // namespace vantrel
