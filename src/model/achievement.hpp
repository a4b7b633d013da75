#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

struct AchievementStep {
  long long coins = 0;
  long long maxProgression = 0;  // the progress needed
  bool unlocked = false;
};

// One goal with steps (10, 100, 1000 of something), moved only by progress values.
class Achievement {
 public:
  // Runs after a change worth saving; notify asks for a banner as well.
  using UpdateCallback = std::function<void(Achievement& achievement, bool notify)>;

  // From a definition record {name, icon, layout, steps, coins, maxProgression, secret}.
  explicit Achievement(const Value& definition, UpdateCallback onUpdate = {});

  std::string label;        // the name: key of its progress, stem of its text keys
  std::string title;        // "ach_<name>"
  std::string description;  // "ach_<name>_description"
  std::string icon;
  std::string layout = "coins_layout";
  long long coins = 0;
  long long maxProgression = 0;
  bool secret = false;
  bool unlocked = false;
  long long currentProgression = 0;
  int currentStep = 0;  // the highest step reached, 0 for none
  std::vector<AchievementStep> steps;

  // The step of the new value when it differs from the one reached (a banner
  // follows when it is higher); nothing when the step stays.
  std::optional<int> setValue(long long value);
  std::optional<int> increaseValue(long long amount) { return setValue(currentProgression + amount); }
  // Only a step above the one reached counts; several passed at once give one banner.
  void unlockStep(int step);

  // The picture name for the step reached: "<icon>_0" before any step, then counting down to "_1" at the last.
  std::string getIcon() const;

  // The progress file's entry: false and absent values are left out, steps are written whole.
  Value toValue() const;
  // Saved values win over the definition, step thresholds and rewards included.
  void merge(const Value& saved);

 private:
  int stepFor(long long value) const;

  UpdateCallback onUpdate_;
};

}  // namespace vantrel
