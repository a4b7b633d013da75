/*
 * Registers and updates device installations in the _Installation class. Both handlers check the
 * client's fields, open a write transaction, merge or build the record and commit; a refusal
 * returns before the commit. The device token ties them together: creating with a known token
 * updates the record that has it, and an update may not take a token from another record.
 */
#include "auth/access_rules.hpp"
#include "http/routes.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

const char* const kInstallation = "_Installation";

std::optional<ApiError> checkInstallationFields(const Value& fields, bool creating) {
  if (auto refused = checkClientFields(rulesFor(kInstallation), fields, false)) return refused;
  // An empty deviceType counts as missing. An update may leave it out, since only a creation asks
  // for it.
  if (creating && (!fields.contains("deviceType") || fields["deviceType"].get_ref<const std::string&>().empty()))
    return ApiError{ParseCode::DEVICE_TYPE_MISSING, "deviceType must be specified in this operation"};
  return std::nullopt;
}

std::optional<Value> installationByToken(StoreTransaction& tx, const std::string& deviceToken) {
  Query query;
  query.where = Condition::match("deviceToken", Op::Eq, deviceToken);
  query.limit = 1;
  auto found = tx.findObjects(kInstallation, query);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// Each field sent replaces the stored one whole and the others stay: {a:1, b:2} with {b:3} gives
// {a:1, b:3}. updatedAt is set last, so it wins over one among the fields.
Value merged(Value object, const Value& fields, const std::string& now) {
  for (auto& item : fields.items()) object[item.key()] = item.value();
  object["updatedAt"] = now;
  return object;
}

// A device registers once: a second registration with the same token updates the first.
HttpReply createInstallation(Call& call) {
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  if (auto refused = checkInstallationFields(body.value(), true)) return errorReply(*refused);
  const std::string now = formatIsoTime(call.services.clock.nowMs());
  // The token lookup and the write that depends on it belong to one transaction.
  auto tx = call.services.store.begin(TxMode::Write);
  if (body.value().contains("deviceToken")) {
    if (auto existing = installationByToken(*tx, body.value()["deviceToken"].get<std::string>())) {
      const Value updated = merged(std::move(*existing), body.value(), now);
      tx->replaceObject(kInstallation, updated);
      tx->commit();
      return jsonReply(
          Value{{"objectId", updated["objectId"]}, {"createdAt", updated["createdAt"]}, {"updatedAt", now}});
    }
  }
  Value object = body.value();
  // Set after the copy, so that the server's values replace any of the same name from the body.
  object["objectId"] = newObjectId();
  object["createdAt"] = now;
  object["updatedAt"] = now;
  tx->insertObject(kInstallation, object);
  tx->commit();
  HttpReply reply = jsonReply(Value{{"objectId", object["objectId"]}, {"createdAt", now}}, 201);
  reply.headers.emplace_back(
      "Location", call.services.settings.mountPath + "/installations/" + object["objectId"].get<std::string>());
  return reply;
}

HttpReply updateInstallation(Call& call) {
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  if (auto refused = checkInstallationFields(body.value(), false)) return errorReply(*refused);
  const std::string now = formatIsoTime(call.services.clock.nowMs());
  auto tx = call.services.store.begin(TxMode::Write);
  auto existing = tx->getObject(kInstallation, call.pathParams[0]);
  if (!existing) return errorReply({ParseCode::OBJECT_NOT_FOUND, "installation not found"});
  if (body.value().contains("deviceToken")) {
    const auto other = installationByToken(*tx, body.value()["deviceToken"].get<std::string>());
    // Sending its own token again is allowed: record A with token t may repeat t, while record B
    // asking for t is refused.
    if (other && (*other)["objectId"] != call.pathParams[0])
      return errorReply({ParseCode::VALIDATION_ERROR, "deviceToken belongs to another installation"});
  }
  tx->replaceObject(kInstallation, merged(std::move(*existing), body.value(), now));
  tx->commit();
  return jsonReply(Value{{"updatedAt", now}});
}

}  // namespace

void addInstallationRoutes(Router& router) {
  router.add("POST", "/installations", createInstallation);
  router.add("PUT", "/installations/:id", updateInstallation);
  // The class path gets the same handlers, so the token rule holds there too.
  router.add("POST", "/classes/_Installation", createInstallation);
  router.add("PUT", "/classes/_Installation/:id", updateInstallation);
}

}  // namespace backend
