/*
 * Turns a text key into displayable text, tolerating a null source.
 */
#include "core/text_source.hpp"

namespace vantrel {

std::string textFor(const TextSource* texts, const std::string& key) {
  if (texts) {
    if (auto text = texts->find(key)) return *text;
  }
  return key;
}

}  // namespace vantrel
