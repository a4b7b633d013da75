/*
 * Answers song searches by scanning the catalogue in order, without an index. The HTTP entry
 * checks the route and passes the term on; the search splits it into lower-case words, keeps the
 * songs that contain them all and builds store addresses from the caller's origin. Without a
 * catalogue, or with a term that has no words, the result is an empty list with count 0.
 */
#include "search/music_search_service.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace backend::search {

namespace {

// The unsigned char parameter is needed because std::tolower is undefined for negative values,
// which non-ASCII bytes can have as plain char.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Runs of separators give no empty words: "Blue++ Sky" becomes "blue" and "sky".
std::vector<std::string> words(const std::string& term) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : term) {
    if (c == ' ' || c == '+') {
      if (!word.empty()) out.push_back(lower(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(lower(word));
  return out;
}

// Escapes a slash too, so an artist stays one path segment: "A/B" becomes "A%2FB", from the high
// and low half of byte 0x2F.
std::string pathPart(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

Value MusicSearchService::search(const std::string& term, const std::string& origin) const {
  Value results = Value::array();
  const auto wanted = words(term);
  // std::all_of is true for an empty list, so without this check a blank term would match every
  // song.
  if (catalogue_ && !wanted.empty()) {
    for (const auto& category : catalogue_->categories()) {
      for (const auto& song : category.songs) {
        // The space between title and artist keeps a word from matching across the join, as no
        // search word contains one.
        const std::string haystack = lower(song.title + " " + song.artist);
        const bool all = std::all_of(wanted.begin(), wanted.end(),
                                     [&](const std::string& w) { return haystack.find(w) != std::string::npos; });
        if (!all) continue;
        results.push_back({{"trackName", song.title},
                           {"artistName", song.artist},
                           {"trackViewUrl", origin + "/store/song/" + pathPart(song.id)},
                           {"artistViewUrl", origin + "/store/artist/" + pathPart(song.artist)}});
      }
    }
  }
  return Value{{"resultCount", results.size()}, {"results", results}};
}

standins::StandInReply MusicSearchService::handle(const standins::StandInCall& call) const {
  if (call.method != "GET" || !call.path.empty()) return {404, Value{{"error", "unknown route"}}};
  return {200, search(call.param("term").value_or(""), call.origin)};
}

}  // namespace backend::search
