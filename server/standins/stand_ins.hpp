#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "standins/stand_in_call.hpp"
#include "store/store.hpp"

namespace backend {
struct ParsedRequest;
namespace abtesting {
class AbTestingService;
}
namespace chat {
class ChatRelay;
}
namespace crosspromo {
class CrossPromoService;
}
namespace search {
class MusicSearchService;
}
}  // namespace backend

namespace backend::standins {

// The outside services the game reaches, as vantrel-server stands in for them: the
// A/B-testing service, the maker's web service, the music store's search and the
// chat relay. Each answers the paths below its own root.
class StandIns {
 public:
  StandIns(const std::filesystem::path& dataDir, Store& store);
  ~StandIns();
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

  // The answer of the stand-in whose root the path starts with; none for other paths.
  std::optional<StandInReply> handle(const ParsedRequest& request, const std::string& path);

 private:
  std::unique_ptr<abtesting::AbTestingService> abTesting_;
  std::unique_ptr<crosspromo::CrossPromoService> crossPromo_;
  std::unique_ptr<search::MusicSearchService> search_;
  std::unique_ptr<chat::ChatRelay> chat_;
};

}  // namespace backend::standins
