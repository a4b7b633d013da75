/*
 * Answers the promotion web service from a JSON file in the data folder, with a built-in list as
 * fallback. handle() picks the service from the first path segment, and a null answer becomes a
 * 404.
 */
#include "crosspromo/cross_promo_service.hpp"

#include <fstream>
#include <sstream>

namespace backend::crosspromo {

Value CrossPromoService::defaultPromotions() {
  const auto promo = [](int id, const char* name, const char* description) {
    return Value{{"appIcon", "promo" + std::to_string(id) + ".png"},
                 {"appURL", "https://www.vantrel.example/apps/" + std::to_string(id)},
                 {"appName", name},
                 {"appDescription", description},
                 {"appID", id}};
  };
  return Value{{"promotions", Value::array({promo(21, "Vantrel Words", "A word duel between friends"),
                                            promo(22, "Vantrel Pictures", "")})}};
}

Value CrossPromoService::answerFor(const std::string& service) const {
  // An empty object is a valid answer, distinct from the null that marks an unknown service.
  if (service == "check_for_mms" || service == "rewarded_dl") return Value::object();
  if (service != "crosspromo") return Value();
  // Opened anew on each request, so an edited file takes effect without a restart.
  std::ifstream in(folder_ / "qpromo.json");
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    Value kept = parseClientJson(text.str());
    if (!kept.is_discarded() && kept.is_object() && kept.contains("promotions")) return kept;
  }
  return defaultPromotions();
}

standins::StandInReply CrossPromoService::handle(const standins::StandInCall& call) const {
  // "crosspromo/a/b" yields "crosspromo"; without a slash the whole path is used. Methods other
  // than GET end as 404.
  const Value answer = call.method == "GET" ? answerFor(call.path.substr(0, call.path.find('/'))) : Value();
  if (answer.is_null()) return {404, Value{{"error", "unknown service"}}};
  return {200, answer};
}

}  // namespace backend::crosspromo
