/*
 * Provides helpers for loose lists and records: literal text forms, searches, copies in a new
 * order, splitting, merging and a debug dump. Nested data is handled by recursion: the text
 * functions call one another, and both extend forms share one merge that differs only by a flag.
 * Positions reported to callers count from 1, while the loops inside count from 0. No state is
 * kept between calls; the log and the random generator are passed in.
 */
#include "core/collections.hpp"

#include <algorithm>
#include <cstdio>

#include "core/log.hpp"
#include "core/utf8.hpp"

namespace vantrel {

namespace {

bool isRecord(const Value& v) { return v.is_object() || v.is_array(); }

bool isIdentifier(const std::string& key) {
  if (key.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(key[0])) return false;
  return std::all_of(key.begin(), key.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Changes the slot in place and descends only where the source is a record. A null source returns
// at once, so merging can never clear a target value.
void mergeInto(Value& slot, const Value& source, bool fillOnly) {
  if (source.is_null()) return;
  if (!isRecord(source)) {
    if (!fillOnly || !truthy(slot)) slot = source;
    return;
  }
  // A list and an object do not count as the same kind. When they meet, the slot is emptied and
  // rebuilt in the source's kind, even with fillOnly, which protects only plain values.
  const bool sameKind = source.is_object() ? slot.is_object() : slot.is_array();
  if (!sameKind) {
    // A plain target value under a source record: extend replaces it, miniExtend keeps it.
    if (fillOnly && truthy(slot) && !isRecord(slot)) return;
    slot = source.is_object() ? Value::object() : Value::array();
  }
  if (source.is_object()) {
    for (const auto& [key, value] : source.items()) {
      // Skipped before slot[key] is evaluated, because that access alone would add a null entry to
      // the target.
      if (value.is_null()) continue;
      mergeInto(slot[key], value, fillOnly);
    }
    return;
  }
  for (std::size_t i = 0; i < source.size(); ++i) {
    // Grows the list one place ahead of each write, so a null in the source still holds its
    // position: [null,2] into [] gives [null,2]. A longer target keeps its tail: extending [1,2,3]
    // with [9] gives [9,2,3].
    if (i >= slot.size()) slot.push_back(nullptr);
    mergeInto(slot[i], source[i], fillOnly);
  }
}

const char* typeName(const Value& v) {
  if (v.is_number()) return "number";
  if (v.is_boolean()) return "boolean";
  if (v.is_string()) return "string";
  if (v.is_null()) return "nil";
  return "table";
}

const char* typeColour(const Value& v) {
  if (v.is_number()) return "\x1b[35m";
  if (v.is_boolean()) return "\x1b[31m";
  if (v.is_string()) return "\x1b[33m";
  return "\x1b[37m";
}

}  // namespace

std::string val_to_str(const Value& value) {
  if (value.is_string()) {
    std::string text;
    for (char c : value.get_ref<const std::string&>()) {
      if (c == '\n')
        text += "\\n";
      else
        text += c;
    }
    // Text holding double quotes but no single ones is wrapped in single quotes and needs no
    // escapes. With both kinds present, it falls through to double quotes with a backslash before
    // each inner one.
    if (text.find('"') != std::string::npos && text.find('\'') == std::string::npos) return "'" + text + "'";
    std::string quoted = "\"";
    for (char c : text) {
      if (c == '"') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  if (isRecord(value)) return tostring(value);
  return valueToText(value);
}

std::string key_to_str(const std::string& key) {
  // A key that could stand as a bare name is left plain; others are bracketed and quoted. So x1
  // stays x1, while 1x becomes ["1x"].
  return isIdentifier(key) ? key : std::string("[").append(val_to_str(key)).append("]");
}

std::string tostring(const Value& record) {
  std::string out = "{";
  bool first = true;
  auto item = [&](const std::string& text) {
    if (!first) out += ",";
    out += text;
    first = false;
  };
  if (record.is_array()) {
    for (const auto& v : record) item(val_to_str(v));
  } else if (record.is_object()) {
    for (const auto& [key, v] : record.items()) item(key_to_str(key) + "=" + val_to_str(v));
  }
  return out + "}";
}

bool inArray(const Value& record, const Value& value) {
  if (!isRecord(record)) return false;
  // Iterating over an object visits its values, so keys are not compared.
  return std::any_of(record.begin(), record.end(), [&](const Value& v) { return v == value; });
}

bool isIn(const Value& list, const Value& value) { return list.is_array() && inArray(list, value); }

std::optional<std::size_t> indexOf(const Value* list, const Value& value) {
  if (!list || !list->is_array()) return std::nullopt;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i] == value) return i + 1;
  }
  return std::nullopt;
}

std::optional<std::pair<Value, Value>> findkey(const Value& record, const std::string& fieldName, const Value& value) {
  if (record.is_array()) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      // The null test makes a search for null find nothing, even where the field itself is null.
      // The pair holds copies, so changing it leaves the record as it was.
      if (field(record[i], fieldName) == value && !value.is_null()) return std::make_pair(record[i], Value(i + 1));
    }
  } else if (record.is_object()) {
    for (const auto& [key, entry] : record.items()) {
      if (field(entry, fieldName) == value && !value.is_null()) return std::make_pair(entry, Value(key));
    }
  }
  return std::nullopt;
}

std::size_t getLength(const Value& record) { return isRecord(record) ? record.size() : 0; }

Value merge(Log& log, const Value& a, const Value& b) {
  log.write("TABLE", "Merge " + std::to_string(getLength(a)) + " " + std::to_string(getLength(b)));
  Value out = Value::array();
  for (const Value* list : {&a, &b}) {
    // An argument that is not a list adds nothing, and neither input is changed.
    if (list->is_array()) out.insert(out.end(), list->begin(), list->end());
  }
  log.write("TABLE", "Merge end " + std::to_string(out.size()));
  return out;
}

Value reverse(const Value& list) {
  Value out = Value::array();
  if (list.is_array()) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) out.push_back(*it);
  }
  return out;
}

Value& shuffle(Value& list, std::mt19937_64& random) {
  if (!list.is_array()) return list;
  // Works from the end, swapping each place with a random one at or before it. The range includes
  // i - 1, so an element may stay put, which an even shuffle requires. Stopping at 2 leaves empty
  // and one-element lists alone.
  for (std::size_t i = list.size(); i >= 2; --i) {
    std::uniform_int_distribution<std::size_t> pick(0, i - 1);
    std::swap(list[i - 1], list[pick(random)]);
  }
  return list;
}

std::vector<std::string> split(std::string_view text, std::optional<std::string_view> separators) {
  const std::string_view set = separators ? *separators : std::string_view(" \t\n\r\v\f");
  auto isSeparator = [&](std::string_view character) {
    // Compares whole characters, so a separator of several bytes cannot match on one byte shared
    // with another character.
    for (std::size_t at = 0; at < set.size();) {
      const std::size_t length = utf8CharLength(set, at);
      if (set.substr(at, length) == character) return true;
      at += length;
    }
    return false;
  };
  std::vector<std::string> fields;
  std::string current;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8CharLength(text, at);
    const std::string_view character = text.substr(at, length);
    if (isSeparator(character)) {
      // Two separators in a row find an empty field here and add nothing: "a,,b" split at ","
      // gives a and b. The clear that follows puts the moved-from string back into a known state.
      if (!current.empty()) fields.push_back(std::move(current));
      current.clear();
    } else {
      current += character;
    }
    at += length;
  }
  if (!current.empty()) fields.push_back(std::move(current));
  return fields;
}

void extend(Value& target, const Value& source) { mergeInto(target, source, false); }

void miniExtend(Value& target, const Value& source) { mergeInto(target, source, true); }

Value exportObject(const Value& object) {
  Value out = Value::object();
  const Value& names = field(object, "__exportData");
  if (!names.is_array()) return out;
  for (const Value& name : names) {
    if (!name.is_string()) continue;
    const Value& value = field(object, name.get_ref<const std::string&>());
    if (!truthy(value)) continue;
    // Only an object with its own name list is filtered again. Any other value, nested or not, is
    // copied whole.
    if (value.is_object() && value.contains("__exportData")) {
      out[name.get<std::string>()] = exportObject(value);
    } else {
      out[name.get<std::string>()] = value;
    }
  }
  return out;
}

bool print_content(Log& log, const Value& record, const Value& options, const std::string& prefix, int level) {
  const Value& config = log.config();
  if (!truthy(field(config, "debug"))) return false;
  const Value& depthValue = field(options, "depth");
  const int depth = depthValue.is_number() ? depthValue.get<int>() : 2;
  // Anything but a boolean counts as not given, which leaves colour on.
  const bool colorize = !field(options, "colorize").is_boolean() || field(options, "colorize").get<bool>();
  const bool plainDevice = truthy(field(config, "apple")) && !truthy(field(config, "simulator"));
  const bool colour = colorize && !plainDevice;

  std::string text = prefix;
  auto entry = [&](const std::string& key, const Value& value) {
    text += '\n';
    // The top level has no indent, level 1 has 4 spaces and level 2 has 6.
    text.append(static_cast<std::size_t>(2 * level + (level > 0 ? 2 : 0)), ' ');
    if (isRecord(value)) {
      text += colorize ? std::string("\x1b[92m").append(key).append("\x1b[0m") : key;
      text += ":";
      // With the default depth of 2, records inside the top record are opened (0 + 1 < 2), but
      // those one level further down print only the marker (1 + 1 is not below 2).
      if (level + 1 < depth) {
        // Keep the console order: what came before goes out before the nested dump.
        log.print(text);
        text.clear();
        print_content(log, value, options, "", level + 1);
      } else {
        text += " nope";
      }
      return;
    }
    const std::string shown =
        value.is_string() ? std::string("\"").append(value.get<std::string>()).append("\"") : valueToText(value);
    if (colour) {
      text += "\x1b[97m" + key + "\x1b[0m: " + typeColour(value) + shown + "\x1b[0m  \x1b[2;37m<" + typeName(value) +
              ">\x1b[0m";
    } else {
      text += key + ": " + shown + "  <" + typeName(value) + ">";
    }
  };
  if (record.is_array()) {
    for (std::size_t i = 0; i < record.size(); ++i) entry(std::to_string(i + 1), record[i]);
  } else if (record.is_object()) {
    for (const auto& [key, value] : record.items()) entry(key, value);
  }
  // The text is empty when the last entry was a nested dump, since everything before it has
  // already been printed.
  if (!text.empty()) log.print(text);
  return true;
}

}  // namespace vantrel
