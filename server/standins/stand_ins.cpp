#include "standins/stand_ins.hpp"

#include "abtesting/ab_testing_service.hpp"
#include "catalogue/catalogue.hpp"
#include "chat/chat_relay.hpp"
#include "crosspromo/cross_promo_service.hpp"
#include "http/request_parser.hpp"
#include "search/music_search_service.hpp"

namespace backend::standins {

StandIns::StandIns(const std::filesystem::path& dataDir, Store& store)
    : abTesting_(std::make_unique<abtesting::AbTestingService>(dataDir)),
      crossPromo_(std::make_unique<crosspromo::CrossPromoService>(dataDir)),
      search_(std::make_unique<search::MusicSearchService>(loadCatalogue(defaultCatalogueDataDir()).catalogue)),
      chat_(std::make_unique<chat::ChatRelay>(store)) {}

// Defined here because the header only forward-declares the services, and unique_ptr needs their
// complete types to delete them.
StandIns::~StandIns() = default;

std::optional<StandInReply> StandIns::handle(const ParsedRequest& request, const std::string& path) {
  using Handler = std::function<StandInReply(const StandInCall&)>;
  const std::pair<std::string, Handler> routes[] = {
      {abtesting::AbTestingService::kRoot, [this](const StandInCall& c) { return abTesting_->handle(c); }},
      {crosspromo::CrossPromoService::kRoot, [this](const StandInCall& c) { return crossPromo_->handle(c); }},
      {search::MusicSearchService::kPath, [this](const StandInCall& c) { return search_->handle(c); }},
      {chat::ChatRelay::kRoot, [this](const StandInCall& c) { return chat_->handle(c); }},
  };
  // The first matching root wins, so a root that is a prefix of another would have to come after
  // it.
  for (const auto& [root, handler] : routes) {
    if (path.rfind(root, 0) != 0) continue;
    StandInCall call;
    call.method = request.method;
    call.path = path.substr(root.size());
    const std::size_t query = request.target.find('?');
    if (query != std::string::npos) call.params = parseQueryText(std::string_view(request.target).substr(query + 1));
    call.headers = request.headers;
    if (!request.body.empty()) {
      Value body = parseClientJson(request.body);
      // A body that is not a JSON object is dropped, and the service then sees the default empty
      // object.
      if (body.is_object()) call.body = std::move(body);
    }
    call.origin = "http://" + request.header("host").value_or("");
    return handler(call);
  }
  return std::nullopt;
}

}  // namespace backend::standins
