#pragma once

#include <optional>
#include <string>

#include "core/text_source.hpp"
#include "core/value.hpp"

namespace engine {
class Files;
}

namespace vantrel {

// The texts of one language: "data/strings/strings_<lang>.json" merged with
// "data/strings/achievements_<lang>.json"; each kind missing for the language
// falls back to its default-language file on its own.
class Dictionary final : public TextSource {
 public:
  // An empty language means config defaultLang. Reads the config's test modes at every lookup.
  Dictionary(const engine::Files& files, const Value& config, const std::string& language);

  // The decoded file of one kind, the default language's when this one has none.
  static Value loadTextFile(const engine::Files& files, const Value& config, const std::string& language,
                            const std::string& kind);
  static Value loadFiles(const engine::Files& files, const Value& config, const std::string& language);

  // The text of a key: the key itself when unknown, "" for 0 and for no key. The
  // test modes of config apply: troll gives "swag", jap a Japanese text of the same
  // byte length (cut on a character boundary).
  std::string getText(const Value& key) const;
  std::optional<std::string> find(const std::string& key) const override;

  // Lower-cases A-Z and folds the capitals È É Ë Ï Î Ô Ö Ç (country search).
  static std::string manageSpecialChar(const std::string& text);

  const Value& data() const { return data_; }
  const std::string& language() const { return language_; }

  // The fixed Japanese paragraph of the jap mode (189 characters, 567 bytes).
  static const std::string& japaneseParagraph();

 private:
  const Value& config_;
  std::string language_;
  Value data_;
};

}  // namespace vantrel
