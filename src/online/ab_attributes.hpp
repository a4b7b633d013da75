#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

// "screen_element_attribute": the screen before the first underscore, the element
// up to the second, the attribute all the rest (it may hold underscores).
struct AttributeKey {
  std::string screen;
  std::string element;
  std::string attribute;
};
// Nothing for a key with fewer than two underscores.
std::optional<AttributeKey> splitAttributeKey(const std::string& key);

// What one lookup found and what it asks the client to do.
struct AttributeLookup {
  Value attributes = Value::object();    // attribute name to {value, type}
  std::set<std::string> goals;           // goals of the experiments touched
  std::vector<std::string> activations;  // one per matching attribute of an inactive experiment
};

// Scans each experiment's attributes in order while they belong to (screen,
// element): the first that does not (or is not a well-formed key) ends that
// experiment's scan. Later experiments overwrite earlier ones; the defaults
// (key to record) fill only what no experiment set.
AttributeLookup lookUpAttributes(const Value& experiments, const Value& defaults, const std::string& element,
                                 const std::string& screen);

}  // namespace vantrel
