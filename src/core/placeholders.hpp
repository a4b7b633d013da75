#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel {

class Log;
class TextSource;

// Fills each #{key} from the values (numbers as text, texts as they are) or, when the
// values have none (or false), with the key's dictionary text. When a placeholder
// meets a record, the answer is that record (the last one met). Nothing when the
// text holds no '#'.
std::optional<Value> replaceHashed(const std::string& text, const Value& values, const TextSource* texts);

// Fills each :key: from the values and each :frame.field: from the first frame of
// that name; unknown references stay as written. A result that reads as a number is
// answered as one. Nothing when `text` is not a text or holds no ':'.
std::optional<Value> replaceReferences(const Value& text, const Value& values, const Value& frames);

// Logs each #{...} placeholder of the text under "HASH".
void findHashed(Log& log, const std::string& text);

// The text as a number when the whole of it reads as one (decimal, optional sign,
// fraction and exponent, surrounding spaces allowed).
std::optional<double> readNumber(const std::string& text);

}  // namespace vantrel
