/*
 * Tracks progress toward one goal and works out which step that progress has reached. The
 * constructor fills the goal from a definition, merge then lays saved values over it, and setValue
 * takes new progress: it finds the step through stepFor, stores value and step, and only then runs
 * the callback, so that a save made from there sees the new state. toValue writes the record that
 * merge reads back.
 */
#include "model/achievement.hpp"

#include <algorithm>

#include "model/record_fields.hpp"

namespace vantrel {

namespace {

AchievementStep stepFrom(const Value& record) {
  AchievementStep step;
  step.coins = records::integer(record, "coins");
  step.maxProgression = records::integer(record, "maxProgression");
  step.unlocked = records::flag(record, "unlocked");
  return step;
}

// Overwrites target only when the key holds a number, so a missing or mistyped saved value leaves
// what the definition set.
template <typename T>
void takeNumber(const Value& saved, const char* key, T& target) {
  const Value& v = field(saved, key);
  if (v.is_number()) target = static_cast<T>(records::integer(saved, key));
}

}  // namespace

Achievement::Achievement(const Value& definition, UpdateCallback onUpdate) : onUpdate_(std::move(onUpdate)) {
  label = records::text(definition, "name");
  title = "ach_" + label;
  description = "ach_" + label + "_description";
  icon = records::text(definition, "icon", label);
  layout = records::text(definition, "layout", "coins_layout");
  coins = records::integer(definition, "coins");
  maxProgression = records::integer(definition, "maxProgression");
  secret = records::flag(definition, "secret");
  if (const Value& list = field(definition, "steps"); list.is_array()) {
    for (const Value& record : list) {
      AchievementStep step = stepFrom(record);
      // A definition cannot hand out an unlocked step; only a saved record, through merge, can set
      // this flag.
      step.unlocked = false;
      steps.push_back(step);
    }
  }
}

// Gives the highest step whose threshold is met, as a 1-based number. With thresholds 10, 100 and
// 1000, a value of 150 meets the first two and gives 2, while 5 gives 0. Each step is checked, so
// thresholds need not be sorted.
int Achievement::stepFor(long long value) const {
  int reached = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].maxProgression <= value) reached = std::max(reached, static_cast<int>(i) + 1);
  }
  return reached;
}

std::optional<int> Achievement::setValue(long long value) {
  if (value == currentProgression) return std::nullopt;
  const int step = stepFor(value);
  // Stored before any callback runs, because the callback may write toValue to disk.
  currentProgression = value;
  if (step == currentStep) {
    if (onUpdate_) onUpdate_(*this, false);
    return std::nullopt;
  }
  if (step > currentStep) {
    unlockStep(step);
  } else if (onUpdate_) {
    // Progress that went down is kept too, so that a restart does not bring the old value back.
    onUpdate_(*this, false);
  }
  return step;
}

void Achievement::unlockStep(int step) {
  if (step <= currentStep) return;
  // Set before the callback, so that the saved record and the banner's icon both show the new
  // step.
  currentStep = step;
  // The step's coins are only shown: the backend alone credits coins.
  if (onUpdate_) onUpdate_(*this, true);
}

std::string Achievement::getIcon() const {
  const int total = static_cast<int>(steps.size());
  // With three steps the suffix is 3 at step 1, 2 at step 2 and 1 at step 3.
  const int suffix = currentStep <= 0 ? 0 : std::max(total - currentStep + 1, 1);
  return icon + "_" + std::to_string(suffix);
}

Value Achievement::toValue() const {
  Value record = Value::object();
  record["currentProgression"] = currentProgression;
  record["currentStep"] = currentStep;
  record["coins"] = coins;
  Value list = Value::array();
  for (const AchievementStep& step : steps) {
    list.push_back({{"coins", step.coins}, {"maxProgression", step.maxProgression}, {"unlocked", step.unlocked}});
  }
  record["steps"] = std::move(list);
  record["maxProgression"] = maxProgression;
  if (unlocked) record["unlocked"] = true;
  return record;
}

// Runs no callback, so restoring progress neither saves again nor shows a banner. A value that is
// not an object changes nothing.
void Achievement::merge(const Value& saved) {
  if (!saved.is_object()) return;
  takeNumber(saved, "currentProgression", currentProgression);
  takeNumber(saved, "currentStep", currentStep);
  takeNumber(saved, "coins", coins);
  takeNumber(saved, "maxProgression", maxProgression);
  if (const Value& flag = field(saved, "unlocked"); flag.is_boolean()) unlocked = flag.get<bool>();
  if (const Value& list = field(saved, "steps"); list.is_array()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Value& record = list[i];
      if (!record.is_object()) continue;
      // Saved steps beyond the defined ones are appended, so a shortened definition does not drop
      // them.
      if (i >= steps.size()) {
        steps.push_back(stepFrom(record));
        continue;
      }
      takeNumber(record, "coins", steps[i].coins);
      takeNumber(record, "maxProgression", steps[i].maxProgression);
      if (const Value& flag = field(record, "unlocked"); flag.is_boolean()) steps[i].unlocked = flag.get<bool>();
    }
  }
  // A hand-edited or stale file must not name a step that does not exist.
  currentStep = std::clamp(currentStep, 0, static_cast<int>(steps.size()));
}

}  // namespace vantrel
