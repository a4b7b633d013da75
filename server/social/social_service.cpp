#include "social/social_service.hpp"

#include <httplib.h>

#include "social/graph_token_verifier.hpp"

namespace backend::social {

namespace {

GraphCall toCall(const httplib::Request& req) {
  GraphCall call;
  call.method = req.method;
  call.path = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  for (const auto& [name, value] : req.params) call.params.emplace(name, value);
  if (!req.body.empty()) {
    Value body = parseClientJson(req.body);
    if (body.is_object()) call.body = std::move(body);
  }
  const std::string auth = req.get_header_value("Authorization");
  if (auth.rfind("Bearer ", 0) == 0) call.accessToken = auth.substr(7);
  call.origin = "http://" + req.get_header_value("Host");
  return call;
}

}  // namespace

SocialService::SocialService(const Clock& clock, const std::vector<SocialAccount>& preIssued)
    : graph_(clock, preIssued), verifier_(std::make_unique<GraphTokenVerifier>(graph_)) {}

void SocialService::mount(httplib::Server& http) const {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    const GraphReply reply = api_.handle(toCall(req));
    res.status = reply.status;
    res.set_content(dumpValue(reply.body), "application/json; charset=utf-8");
  };
  const std::string pattern = std::string(GraphApi::kRoot) + "(.*)";
  http.Get(pattern, handle);
  http.Post(pattern, handle);
  http.Delete(pattern, handle);
}

}  // namespace backend::social
