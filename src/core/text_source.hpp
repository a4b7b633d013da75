#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Where helpers look texts up by key (the dictionary, once it is loaded).
class TextSource {
 public:
  virtual ~TextSource() = default;
  // The text of the key in the current language, nothing when the key is unknown.
  virtual std::optional<std::string> find(const std::string& key) const = 0;
};

// The text of a key, or the key itself when there are no texts (yet) or no such entry.
std::string textFor(const TextSource* texts, const std::string& key);

}  // namespace vantrel
