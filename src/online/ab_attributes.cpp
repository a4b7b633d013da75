/*
 * Finds the attributes that experiments and defaults hold for one element of one screen. Keys are
 * split into three parts and compared by the first two; the third names the result. The lookup
 * itself changes nothing outside its result: the goals and activations it collects are left for
 * the caller to act on.
 */
#include "online/ab_attributes.hpp"

namespace vantrel {

std::optional<AttributeKey> splitAttributeKey(const std::string& key) {
  const auto first = key.find('_');
  if (first == std::string::npos) return std::nullopt;
  const auto second = key.find('_', first + 1);
  if (second == std::string::npos) return std::nullopt;
  // For "home_button_text_color" the underscores used are at 4 and 11, giving "home", "button" and
  // "text_color".
  return AttributeKey{key.substr(0, first), key.substr(first + 1, second - first - 1), key.substr(second + 1)};
}

namespace {

std::optional<AttributeKey> keyIn(const std::string& key, const std::string& element, const std::string& screen) {
  auto split = splitAttributeKey(key);
  if (!split || split->screen != screen || split->element != element) return std::nullopt;
  return split;
}

}  // namespace

AttributeLookup lookUpAttributes(const Value& experiments, const Value& defaults, const std::string& element,
                                 const std::string& screen) {
  AttributeLookup out;
  if (experiments.is_array()) {
    for (const auto& experiment : experiments) {
      if (!experiment.is_object()) continue;
      const Value& attributes = field(experiment, "attributes");
      if (!attributes.is_array()) continue;
      for (const auto& attribute : attributes) {
        const Value& name = field(attribute, "name");
        const auto key = name.is_string() ? keyIn(name.get<std::string>(), element, screen) : std::nullopt;
        // With attributes for home_button, menu_title and home_button again, the third is not
        // reached. An experiment whose first attribute belongs elsewhere adds neither goals nor
        // activations.
        if (!key) break;
        const Value& goals = field(experiment, "goals");
        if (goals.is_array()) {
          for (const auto& goal : goals) {
            if (goal.is_string()) out.goals.insert(goal.get<std::string>());
          }
        }
        // A missing or non-boolean flag counts as inactive too. Two matching attributes of such an
        // experiment list its name twice.
        if (field(experiment, "active") != true) {
          const Value& experimentName = field(experiment, "name");
          out.activations.push_back(experimentName.is_string() ? experimentName.get<std::string>()
                                                               : experimentName.dump());
        }
        out.attributes[key->attribute] = {{"value", field(attribute, "value")}, {"type", field(attribute, "type")}};
      }
    }
  }
  if (defaults.is_object()) {
    for (const auto& [name, record] : defaults.items()) {
      const auto key = keyIn(name, element, screen);
      // The experiments were read first, so a name already present wins over its default.
      if (key && !out.attributes.contains(key->attribute)) out.attributes[key->attribute] = record;
    }
  }
  return out;
}

}  // namespace vantrel
