/*
 * Sends a fixed list of backend requests as one promise chain and logs how it goes. stage() turns
 * a request name into an Executor that settles its Deferred from the answer, and testServerAPI()
 * links nine of these, so each request waits for the one before it to succeed. The API and the log
 * are held by reference and must outlive the chain.
 */
#include "online/test_server_api.hpp"

#include <array>

#include "core/log.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {

constexpr std::array kRequests = {"leaderboard",  "playlists",    "player/state", "game/create", "round/choose",
                                  "round/finish", "game/forfait", "user/search",  "user/update"};

Executor stage(ServerAPI& api, Log& log, const char* name, bool showResults) {
  return [&api, &log, name, showResults](Deferred deferred, const Values&) {
    api.request(name, Value::object(), [deferred, &log, name, showResults](bool isError, const Value& data) {
      if (isError) {
        deferred.fail(data);
        return;
      }
      if (showResults) log.write("TESTS", std::string("Result for ") + name + " >" + data.dump());
      deferred.success(data);
    });
  };
}

}  // namespace

Executor errorMessage(Log& log) {
  return [&log](Deferred, const Values& values) {
    log.write("TEST", values.empty() ? std::string("null") : values.front().dump(), 4);
  };
}

void testServerAPI(engine::Loop& loop, ServerAPI& api, const Value& config, Log& log) {
  log.write("TESTS", "====== TEST SERVER API START =======", 2);
  const bool showResults = truthy(field(field(config, "tests"), "showResults"));
  Promise chain(loop, stage(api, log, kRequests.front(), showResults));
  // The first name already started the chain, so this adds the other eight. The errorMessage()
  // passed with request i hears request i - 1 fail, hence one more link after the last.
  for (std::size_t i = 1; i < kRequests.size(); ++i) {
    chain = chain.and_then(stage(api, log, kRequests[i], showResults), errorMessage(log));
  }
  chain.and_then(
      [&log](Deferred done, const Values&) {
        log.write("TESTS", "====== / TEST SEVER API ============", 2);
        done.success();
      },
      errorMessage(log));
}

}  // namespace vantrel
