/*
 * Turns one answer into a saved record and back. The answer key is written only when a text is
 * set, and read only when hasText finds one, so a blank answer stays blank.
 */
#include "model/answer_record.hpp"

#include "model/record_fields.hpp"

namespace vantrel {

Value AnswerRecord::toValue() const {
  Value v = {{"score", score}, {"time", time}, {"isGood", isGood}, {"answered", answered}};
  if (answer) v["answer"] = *answer;
  return v;
}

AnswerRecord AnswerRecord::fromValue(const Value& saved) {
  AnswerRecord r;
  r.score = records::integer(saved, "score");
  r.time = records::number(saved, "time");
  r.isGood = records::flag(saved, "isGood");
  r.answered = records::flag(saved, "answered");
  if (records::hasText(saved, "answer")) r.answer = records::text(saved, "answer");
  return r;
}

}  // namespace vantrel
