#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/io/http.hpp"

namespace vantrel {

class Log;

// The music store's search, address config musicStore.searchUrl. The term's spaces
// (and the "+" callers join words with) become "+"; every other character outside
// letters, digits and "-._~" is percent-encoded, in the term and the country alike.
std::string musicSearchUrl(const Value& config, const std::string& term, const std::string& country);

// Looks a song (kind "song") or an artist (any other kind) up and calls back with
// its store page: trackViewUrl or artistViewUrl of the first result, or nothing
// when there is no answer, no JSON or no result.
void getItunesUrl(engine::Http& http, const Value& config, Log& log, const std::string& term,
                  const std::string& country, const std::string& kind,
                  std::function<void(std::optional<std::string> link)> callback);

}  // namespace vantrel
