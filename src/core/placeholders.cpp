/*
 * Fills placeholders in two notations and reads numbers from text. Both fillers scan once from
 * left to right, copy the plain stretches to an output and do not scan inserted text again, so a
 * value that itself contains a placeholder is not expanded. replaceReferences ends by passing its
 * output to readNumber, which is how a filled text can come back as a number.
 */
#include "core/placeholders.hpp"

#include <cctype>
#include <cstdlib>

#include "core/log.hpp"
#include "core/text_source.hpp"

namespace vantrel {

namespace {

// A colon opens a reference only before one of these characters, so the colon in "Score: 5" stays
// plain text.
bool referenceStart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The text a reference is replaced by, when the value is a text or a number.
std::optional<std::string> replacement(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return numberToText(v.get<double>());
  // A true becomes its word; null, false, records and lists give nothing, and the caller then
  // leaves the reference as written.
  if (v.is_boolean() && v.get<bool>()) return "true";
  return std::nullopt;
}

}  // namespace

std::optional<Value> replaceHashed(const std::string& text, const Value& values, const TextSource* texts) {
  if (text.find('#') == std::string::npos) return std::nullopt;
  std::string out;
  std::optional<Value> record;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto open = text.find("#{", at);
    const auto close = open == std::string::npos ? std::string::npos : text.find('}', open + 2);
    // Holds both when no placeholder follows and when the last one has no closing brace; either
    // way the rest is copied unchanged.
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::string key = text.substr(open + 2, close - open - 2);
    const Value& value = field(values, key);
    if (truthy(value)) {
      if (value.is_object() || value.is_array()) {
        // From here on the answer is a record and the text in out is given up, but the scan goes
        // on, so a later record replaces this one.
        record = value;
        out += key;
      } else {
        out += valueToText(value);
      }
    } else {
      out += textFor(texts, key);
    }
    at = close + 1;
  }
  if (record) return record;
  return Value(out);
}

std::optional<Value> replaceReferences(const Value& textValue, const Value& values, const Value& frames) {
  if (!textValue.is_string()) return std::nullopt;
  const std::string& text = textValue.get_ref<const std::string&>();
  if (text.find(':') == std::string::npos) return std::nullopt;

  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto open = text.find(':', at);
    // Such a colon is copied alone and the scan resumes right behind it, so in "a::b:" the second
    // colon can still open the reference b.
    if (open == std::string::npos || open + 1 >= text.size() || !referenceStart(text[open + 1])) {
      if (open == std::string::npos) {
        out += text.substr(at);
        break;
      }
      out += text.substr(at, open + 1 - at);
      at = open + 1;
      continue;
    }
    // The character after the opening colon is already known to belong to the name, so the search
    // starts behind it and inner is never empty.
    const auto close = text.find(':', open + 2);
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::string inner = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value;
    // Split at the first dot: "box.size.x" asks the frame "box" for the field "size.x".
    if (const auto dot = inner.find('.'); dot != std::string::npos) {
      const std::string frameName = inner.substr(0, dot);
      const std::string fieldName = inner.substr(dot + 1);
      if (frames.is_array()) {
        for (const Value& frame : frames) {
          if (field(frame, "_name") == frameName) {
            const Value& v = field(frame, fieldName);
            if (truthy(v)) value = replacement(v);
            // The first frame of that name decides, even when it lacks the field; later frames of
            // the same name are not asked.
            break;
          }
        }
      }
    } else {
      const Value& v = field(values, inner);
      if (truthy(v)) value = replacement(v);
    }
    out += value ? *value : text.substr(open, close - open + 1);
    // The closing colon is used up and cannot open the next reference: in ":a:b:" only a is looked
    // up.
    at = close + 1;
  }
  // With the text "12" for n, ":n:0" becomes "120" and is answered as the number 120.
  if (const auto number = readNumber(out)) return Value(*number);
  return Value(out);
}

void findHashed(Log& log, const std::string& text) {
  for (auto open = text.find("#{"); open != std::string::npos; open = text.find("#{", open + 2)) {
    const auto close = text.find('}', open);
    if (close == std::string::npos) break;
    // Written at the default level 1, so these lines show only with the debug flag on.
    log.write("HASH", text.substr(open, close - open + 1));
    // Together with the + 2 of the loop step this resumes the search just behind the closing
    // brace.
    open = close - 1;
  }
}

// Checks the form by hand before strtod converts it, because strtod alone would also take
// hexadecimal, "inf", "nan" and a number followed by other text.
std::optional<double> readNumber(const std::string& text) {
  std::size_t i = 0, n = text.size();
  auto spaces = [&] {
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  spaces();
  const std::size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  // Counted on both sides of the point, so "5." and ".5" pass while "." and "-" do not.
  std::size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
    // An exponent mark needs digits behind it: "1e5" passes, "1e" does not.
    if (exponent == 0) return std::nullopt;
  }
  const std::size_t end = i;
  spaces();
  if (i != n) return std::nullopt;
  return std::strtod(text.substr(start, end - start).c_str(), nullptr);
}

}  // namespace vantrel
