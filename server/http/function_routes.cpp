/*
 * Runs a registered function for POST /functions/:name inside a store transaction. Entries marked
 * readFirst run in a read transaction first and again in a write one only if they report that they
 * must write; the others run once, in a write transaction. Only a successful write pass commits.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "auth/sessions.hpp"
#include "http/routes.hpp"
#include "store/query_parser.hpp"

namespace backend {
namespace {

HttpReply runFunction(Call& call) {
  const std::string& name = call.pathParams[0];
  const FunctionRegistry::Entry* entry = call.services.functions.find(name);
  if (!entry) return errorReply({ParseCode::SCRIPT_FAILED, "Invalid function: \"" + name + "\""});
  auto params = call.jsonObjectBody();
  if (!params) return errorReply(params.error());

  // The whole function is one transaction: a refusal or a failure leaves nothing behind.
  const bool readFirst = entry->options.readFirst;
  for (const TxMode mode : {TxMode::Read, TxMode::Write}) {
    if (mode == TxMode::Read && !readFirst) continue;
    auto tx = call.services.store.begin(mode);
    // Resolved anew in each pass, since the caller is read through that pass's transaction.
    auto caller = resolveCaller(call.http.sessionToken, *tx);
    if (!caller) return errorReply(caller.error());
    if (entry->options.requireUser && !caller.value())
      return errorReply(gameError(GAME_AUTHENTICATION_FAILED, "a signed-in user is required"));
    CallContext context{caller.value(), params.value(), *tx, call.services.clock, mode == TxMode::Read};
    Result<Value> result = ApiError{};
    try {
      result = entry->function(context);
    } catch (const StoreError&) {
      // Goes up to this handler's caller instead of becoming a reply here.
      throw;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vantrel-server: function %s failed: %s\n", name.c_str(), e.what());
      return errorReply({ParseCode::SCRIPT_FAILED, "function " + name + " failed"});
    }
    if (!result) {
      // Leaving the pass drops its transaction and context; the function then starts over from its
      // beginning in write mode.
      if (mode == TxMode::Read && isNeedsWrite(result.error())) continue;
      return errorReply(result.error());
    }
    if (mode == TxMode::Write) tx->commit();
    // The text is JSON already and is wrapped without parsing: [1,2] becomes {"result":[1,2]},
    // with 10 + 5 + 1 = 16 characters reserved.
    if (context.resultText) {
      HttpReply reply;
      static constexpr std::string_view open = "{\"result\":";
      std::string text;
      text.reserve(open.size() + context.resultText->size() + 1);
      text.append(open).append(*context.resultText).push_back('}');
      reply.text = std::move(text);
      return reply;
    }
    return jsonReply(Value{{"result", std::move(result.value())}});
  }
  return errorReply({ParseCode::SCRIPT_FAILED, "function " + name + " failed"});
}

}  // namespace

void addFunctionRoutes(Router& router) { router.add("POST", "/functions/:name", runFunction); }

}  // namespace backend
