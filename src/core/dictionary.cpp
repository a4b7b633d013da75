/*
 * Answers text lookups from one table that the constructor merges from two JSON resource files and
 * that lookups never change. The config is held by reference and must outlive the dictionary; its
 * test modes are read at each lookup, so switching one needs no reload. find() first decides
 * whether a key is known and then leaves the text to getText(), so both give the same text for a
 * known key.
 */
#include "core/dictionary.hpp"

#include <utility>

#include "core/collections.hpp"
#include "core/file_utils.hpp"
#include "core/utf8.hpp"

namespace vantrel {

namespace {

std::string defaultLanguage(const Value& config) {
  const Value& lang = field(config, "defaultLang");
  return lang.is_string() ? lang.get<std::string>() : "en";
}

}  // namespace

const std::string& Dictionary::japaneseParagraph() {
  static const std::string paragraph =
      "音楽は私たちの心を動かす不思議な力を持っています。朝の静かな時間に聞く穏やかな旋律は、一日の始まりを優しく包んで"
      "くれます。友達"
      "と一緒に歌を当てる遊びはとても楽しく、曲の最初の数秒だけで題名を思い出せた時の喜びは格別です。古い名曲から新しい"
      "人気曲まで、た"
      "くさんの歌が私たちを待っています。さあ、耳を澄ませて次の問題に挑戦しましょう。きっと素敵な発見があるはずです。皆"
      "で楽しんでね。";
  return paragraph;
}

// With language "fr", default "en" and kind "strings", tries strings_fr.json, then
// strings_en.json, then gives an empty object. JSON that decodes to something other than an object
// also moves on to the next step.
Value Dictionary::loadTextFile(const engine::Files& files, const Value& config, const std::string& language,
                               const std::string& kind) {
  const std::string fallback = defaultLanguage(config);
  const std::string lang = language.empty() ? fallback : language;
  // A file that is there but does not decode counts as missing too.
  if (auto texts = loadJSON(files, "data/strings/" + kind + "_" + lang + ".json", engine::Folder::Resource)) {
    if (texts->is_object()) return std::move(*texts);
  }
  if (lang != fallback) {
    if (auto texts = loadJSON(files, "data/strings/" + kind + "_" + fallback + ".json", engine::Folder::Resource)) {
      if (texts->is_object()) return std::move(*texts);
    }
  }
  return Value::object();
}

Value Dictionary::loadFiles(const engine::Files& files, const Value& config, const std::string& language) {
  Value data = Value::object();
  extend(data, loadTextFile(files, config, language, "strings"));
  extend(data, loadTextFile(files, config, language, "achievements"));
  return data;
}

Dictionary::Dictionary(const engine::Files& files, const Value& config, const std::string& language)
    : config_(config),
      language_(language.empty() ? defaultLanguage(config) : language),
      data_(loadFiles(files, config, language_)) {}

std::string Dictionary::getText(const Value& key) const {
  // Comes before the key is looked at, so even a null key gives this text.
  if (truthy(field(config_, "troll"))) return "swag";
  std::string text;
  if (key.is_number() && key.get<double>() == 0) {
    text = "";
  } else if (key.is_null()) {
    text = "";
  } else {
    const std::string name = valueToText(key);
    const Value& entry = field(data_, name);
    text = entry.is_null() ? name : valueToText(entry);
  }
  // Runs last because the real text sets the length: 10 bytes become three characters of 3 bytes
  // each, and an empty text stays empty.
  if (truthy(field(config_, "jap"))) text = utf8Prefix(japaneseParagraph(), text.size());
  return text;
}

std::optional<std::string> Dictionary::find(const std::string& key) const {
  const Value& entry = field(data_, key);
  // Unknown keys leave before the test modes apply, so those modes never make a missing key look
  // known.
  if (entry.is_null()) return std::nullopt;
  return getText(key);
}

// Works on UTF-8 bytes. È, É and Ë lose their accent and become a plain e, while the other listed
// capitals keep theirs in lower case; any other character is copied unchanged.
std::string Dictionary::manageSpecialChar(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
      continue;
    }
    // The accented capitals handled here are two bytes starting with 0xC3. The bounds test lets a
    // lone 0xC3 at the end be copied as it is.
    if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      switch (next) {
        case 0x88:
        case 0x89:
        case 0x8B:  // È É Ë
          out += 'e';
          ++i;
          continue;
        case 0x8F:
        case 0x8E:
        case 0x94:
        case 0x96:
        case 0x87:  // Ï Î Ô Ö Ç
          out += static_cast<char>(0xC3);
          // In this block a lower-case letter lies 0x20 above its capital: Ï is C3 8F and ï is C3
          // AF.
          out += static_cast<char>(next + 0x20);
          ++i;
          continue;
        default:
          break;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace vantrel
