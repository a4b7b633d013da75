#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

class Log;

// Literal forms, as the layout kit logs frames: val_to_str("a") is "a" in double
// quotes, tostring of [1,"a"] is {1,"a"}, of {"x":true} is {x=true}.
std::string val_to_str(const Value& value);
std::string key_to_str(const std::string& key);
std::string tostring(const Value& record);

// Some entry, under any key, equals the value.
bool inArray(const Value& record, const Value& value);
// Some element of a list equals the value (entries of an object do not count).
bool isIn(const Value& list, const Value& value);
// First position (from 1) of the value in a list; nothing for an absent list or value.
std::optional<std::size_t> indexOf(const Value* list, const Value& value);
// The first entry whose record has field == value, with its key (objects) or position (lists, from 1).
std::optional<std::pair<Value, Value>> findkey(const Value& record, const std::string& fieldName, const Value& value);

// Number of entries, all keys counted.
std::size_t getLength(const Value& record);
// a's elements then b's, as a new list.
Value merge(Log& log, const Value& a, const Value& b);
Value reverse(const Value& list);
// A Value copy never shares records, so both copies are deep.
inline Value shallowcopy(const Value& v) { return v; }
inline Value deepcopy(const Value& v) { return v; }

// Fisher-Yates in place; returns the same list.
Value& shuffle(Value& list, std::mt19937_64& random);

// The maximal runs of characters that are not separators (whitespace by default);
// no empty fields. Works on whole UTF-8 characters.
std::vector<std::string> split(std::string_view text, std::optional<std::string_view> separators = std::nullopt);

// Deep merge: records merged key by key (lists position by position), created when
// missing; other values replace the target's. Null source entries are skipped.
void extend(Value& target, const Value& source);
// The same walk, but a plain value is stored only where the target has none or false.
void miniExtend(Value& target, const Value& source);
// The fields named in the object's "__exportData" that hold a value other than false;
// nested objects with their own "__exportData" are exported the same way.
Value exportObject(const Value& object);

// Debug console dump through the log (options: depth 2, colorize true). Prints
// nothing and answers false outside debug builds (the log's config).
bool print_content(Log& log, const Value& record, const Value& options = Value::object(),
                   const std::string& prefix = "", int level = 0);

}  // namespace vantrel
