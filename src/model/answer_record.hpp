#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel {

// One side's answer to one question. A blank record has no answer text.
struct AnswerRecord {
  long long score = 0;
  double time = 0;
  bool isGood = false;
  bool answered = false;
  std::optional<std::string> answer;

  Value toValue() const;
  static AnswerRecord fromValue(const Value& saved);
};

}  // namespace vantrel
