#pragma once

#include <optional>
#include <string>

#include "catalogue/catalogue.hpp"
#include "standins/stand_in_call.hpp"
#include "util/value.hpp"

namespace backend::search {

// The music store's search stand-in over the catalogue's songs:
//   GET /search?term=<words>&country=<code>   {resultCount, results [{trackName,
//       artistName, trackViewUrl, artistViewUrl}]}
// A song matches when every word of the term is found, ignoring case, in its title
// or artist. Store pages are addresses below "/store/" of the same origin.
class MusicSearchService {
 public:
  static constexpr const char* kPath = "/search";

  explicit MusicSearchService(std::optional<Catalogue> catalogue) : catalogue_(std::move(catalogue)) {}
  // origin: "http://host:port", for the store-page addresses.
  Value search(const std::string& term, const std::string& origin) const;
  // A call of kPath from the HTTP front.
  standins::StandInReply handle(const standins::StandInCall& call) const;

 private:
  std::optional<Catalogue> catalogue_;
};

}  // namespace backend::search
