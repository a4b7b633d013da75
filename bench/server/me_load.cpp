// Load run of `me` over loopback: one player with 50 finished matches (six rounds each,
// played through the cloud functions), asked for by 64 clients at once. Prints req/s and
// the latency percentiles; the goal is p99 under 10 ms.
//   me_load [--clients N] [--seconds S] [--matches M] [--runs R (in-process calls)]
//           [--server-cores K (see core_pinning.hpp)] [--postgresql URL [--servers 2]]
//           (see bench_servers.hpp)
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_servers.hpp"
#include "catalogue/catalogue.hpp"
#include "core_pinning.hpp"
#include "game/catalogue_seed.hpp"
#include "game/game_functions.hpp"
#include "game/listing_cache.hpp"
#include "game/match_view_cache.hpp"
#include "http/server.hpp"
#include "util/clock.hpp"

namespace {

using namespace backend;
using Steady = std::chrono::steady_clock;

// Bundles a kept-open connection with the headers that identify the app and the player. Set-up
// goes through post(), while the load threads in main take client and headers directly and build
// their own requests, so that they can time the send alone.
struct Http {
  httplib::Client client;
  httplib::Headers headers;
  Http(int port, const Settings& settings, const std::string& token) : client("127.0.0.1", port) {
    client.set_tcp_nodelay(true);
    // The game's HTTP layer keeps its connections open too.
    client.set_keep_alive(true);
    client.set_read_timeout(30, 0);
    headers = {{"X-Parse-Application-Id", settings.appId}, {"X-Parse-REST-API-Key", settings.restKey}};
    // An empty token leaves the session header out, as signUp needs before any session exists.
    if (!token.empty()) headers.emplace("X-Parse-Session-Token", token);
  }
  // Neither a transport failure nor a malformed body throws here: the first gives a null Value,
  // the second a discarded one, since parse runs with exceptions off. The HTTP status is not
  // looked at. call() finds no "result" in either value and ends the run.
  Value post(const std::string& path, const Value& body) {
    auto res = client.Post(("/parse" + path).c_str(), headers, body.dump(), "application/json");
    if (!res) return Value();
    return Value::parse(res->body, nullptr, false);
  }
};

std::string signUp(int port, const Settings& settings, const std::string& name) {
  Http http(port, settings, "");
  return http.post("/users", {{"username", name}, {"password", "secret"}})["sessionToken"];
}

// Takes params by value because it adds serverVersion to them. A failed call prints the answer and
// exits the process, so callers use the result without checking it.
Value call(Http& http, const std::string& function, Value params) {
  params["serverVersion"] = 1;
  Value answer = http.post("/functions/" + function, params);
  if (!answer.contains("result")) {
    std::fprintf(stderr, "%s failed: %s\n", function.c_str(), answer.dump().c_str());
    std::exit(1);
  }
  return answer["result"];
}

// User plus system time of all threads in this process, so the in-process server and the client
// threads count together. A server started as a second process is not included.
double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Builds one answer per question, in the round's order, each marked good. The answer text is the
// artist for "artist" questions and the title for the other types.
Value answersFor(const Value& round) {
  Value answers = Value::array();
  for (const Value& q : round["questions"])
    answers.push_back({{"score", 0},
                       {"time", 2.5},
                       {"isGood", true},
                       {"answer", q["music"][q["type"] == "artist" ? "artist" : "title"]}});
  return answers;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: a second server is this same program started with "--serve", and it must
  // leave here before it parses load options or sets up a store of its own.
  if (int status = 0; bench::serveIfAsked(argc, argv, status)) return status;
  int clients = 64, matches = 50, runs = 20, serverCores = 0;
  double seconds = 10;
  bench::StoreOptions storeOptions;
  // Options are read as key and value pairs. An unknown key is skipped with its value, and a last
  // key without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (storeOptions.take(argv[i], argv[i + 1]))
      continue;
    else if (!std::strcmp(argv[i], "--clients"))
      clients = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seconds"))
      seconds = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--matches"))
      matches = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--runs"))
      runs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--server-cores"))
      serverCores = std::atoi(argv[i + 1]);
  }
  CorePinning pinning;
  if (!pinning.pinServer(serverCores)) return 1;
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel-me-load-" + std::to_string(::getpid()));
  // Process ids get reused, so a directory left by an earlier run could have the same name; the
  // run must start from an empty store.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Settings settings;
  settings.port = 0;
  settings.dataDir = dir;
  // Keeps more workers than load clients: the default 64 clients give 80.
  settings.workers = clients + 16;
  settings.passwordCost = PasswordCost::Fast;
  // Game time stands still except where advance() is called in the set-up loop, so the measured
  // calls all see the same moment.
  auto clock = std::make_shared<FixedClock>(1767225600000);
  std::printf("%s\n", storeOptions.name().c_str());
  // Declared before the server and the local store pointer, so it is destroyed after them; its
  // destructor drops the PostgreSQL database, which has to wait until they are gone.
  bench::BenchStore benchStore(storeOptions, dir);
  const std::shared_ptr<Store> store = benchStore.store();
  CatalogueLoad load = loadCatalogue(defaultCatalogueDataDir());
  if (!load.catalogue) return 1;
  game::seedCatalogueRows(*store, *load.catalogue, "http://127.0.0.1:1337/files/");
  Server server(settings, store, clock);
  game::addGameFunctions(server.functions());
  const int port = server.start();
  if (port < 0) return 1;

  // The free categories, for the choices.
  std::vector<std::string> free;
  {
    // The braces end this read transaction before the sign-ups below start writing to the same
    // store.
    auto tx = store->begin(TxMode::Read);
    Query all;
    all.limit = 1000;
    for (const Value& p : tx->findObjects("Playlist", all))
      if (p.value("default", false)) free.push_back(p["objectId"]);
  }

  const std::string annToken = signUp(port, settings, "ann");
  Http ann(port, settings, annToken);
  const auto setupStart = Steady::now();
  // Each match gets a new opponent, while ann plays in all of them, so her `me` answer grows with
  // the number of matches.
  for (int m = 0; m < matches; ++m) {
    const std::string opponentToken = signUp(port, settings, "opponent" + std::to_string(m));
    Http opponent(port, settings, opponentToken);
    const std::string opponentId = call(opponent, "me", Value::object())["objectId"];
    const std::string matchId = call(ann, "createFriendMatch", {{"friend", {{"user", opponentId}}}})["objectId"];
    for (int r = 1; r <= 6; ++r) {
      // Ann chooses in odd rounds and the opponent in even ones: r = 2 gives 1 % 2 == 1, the
      // opponent; r = 3 gives 2 % 2 == 0, ann.
      Http& chooser = r == 1 ? ann : ((r - 1) % 2 == 1 ? opponent : ann);
      // Moves through the free categories from round to round and match to match: match 0 uses
      // indices 1 to 6, match 1 uses 2 to 7, wrapping at the end of the list. The returned round
      // supplies the id and questions that both endRound calls need.
      const Value round =
          call(chooser, "choosePlaylist", {{"matchId", matchId}, {"playlistId", free[(m + r) % free.size()]}});
      call(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round)}});
      call(opponent, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round)}});
    }
    clock->advance(3600 * 1000);  // lives come back between matches
  }
  const Value state = call(ann, "me", Value::object());
  // Setting ME_LOAD_DUMP to a path saves ann's answer there as indented JSON. A file that cannot
  // be opened is passed over and the run goes on.
  if (const char* path = std::getenv("ME_LOAD_DUMP")) {
    std::FILE* f = std::fopen(path, "w");
    if (f) {
      std::fputs(state.dump(1).c_str(), f);
      std::fclose(f);
    }
  }
  std::printf("setup: %d matches of 6 rounds in %.1f s; me answer %zu bytes, %zu matches\n", matches,
              std::chrono::duration<double>(Steady::now() - setupStart).count(), state.dump().size(),
              state["matches"].size());

  {
    // Times the separate store reads directly, without HTTP or the function's own work, to show
    // where the time of a `me` call may go. They share one read transaction.
    auto tx = store->begin(TxMode::Read);
    const std::string annId = state["objectId"];
    auto time = [](const char* what, auto f) {
      const auto t0 = Steady::now();
      f();
      std::printf("  %s: %.2f ms\n", what, std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
    };
    Query q;
    // Ann can stand on either side of a match, so the two pointer tests are alternatives under a
    // single AnyOf node.
    Condition either;
    either.kind = Condition::Kind::AnyOf;
    either.children.push_back(Condition::match("player1", Op::Eq, pointerValue("_User", annId)));
    either.children.push_back(Condition::match("player2", Op::Eq, pointerValue("_User", annId)));
    q.where.children.push_back(either);
    q.order = {{"updatedAt", true}};
    q.limit = 200;
    std::vector<Value> ms;
    time("match query", [&] { ms = tx->findObjects("Match", q); });
    // The same ids feed both fetches below, which compares one batched lookup with a lookup per
    // id; 50 matches of six rounds make 300 ids.
    std::vector<std::string> ids;
    for (auto& m : ms)
      for (auto& r : m["rounds"]) ids.push_back(r["objectId"]);
    time("rounds by id", [&] { tx->getObjects("Round", ids); });
    time("rounds one by one", [&] {
      for (auto& i : ids) tx->getObject("Round", i);
    });
    Query f;
    f.where.children.push_back(Condition::match("user1", Op::Eq, pointerValue("_User", annId)));
    time("friends", [&] { tx->findObjects("UserFriend", f); });
  }
  // The function alone, without HTTP, for comparison: the first call builds the cached
  // match views, the others are the steady state.
  {
    const std::string annId = state["objectId"];
    // New caches made outside the loop: the first call finds them empty whatever the server has
    // done so far, and later calls find what it left.
    game::MatchViewCache views;
    game::ListingCache listings;
    game::StateCaches cache{views, listings};
    double firstMs = 0, warmMs = 0, functionMs = 0;
    // Makes runs + 1 calls. By default that is 21: the first is reported alone and the other 20
    // are averaged.
    for (int i = 0; i <= runs; ++i) {
      const auto t0 = Steady::now();
      auto tx = store->begin(TxMode::Read);
      const std::optional<Value> user = tx->getObject("_User", annId);
      const Value params = Value::object();
      CallContext context{user, params, *tx, *clock, true};
      const auto t1 = Steady::now();
      auto result = game::playerState(context, cache);
      const auto t2 = Steady::now();
      // Serialising belongs to the whole-call time but not to the function time, which stopped at
      // t2. A text already left in the context is copied instead of dumping the result again.
      const std::string text = context.resultText ? *context.resultText : dumpValue(result.value());
      // Ends the transaction before the clock is read, so that closing it counts too.
      tx.reset();
      const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
      if (i == 0)
        firstMs = ms;
      else {
        warmMs += ms;
        functionMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
      }
    }
    // With --runs 0 the sums stay 0 and the divisor is held at 1, so the averages print as 0.
    std::printf(
        "in-process me with its transaction: first call %.2f ms, then %.3f ms on average (function alone %.3f ms)\n",
        firstMs, warmMs / std::max(1, runs), functionMs / std::max(1, runs));
  }

  std::vector<int> ports = {port};
  std::vector<std::unique_ptr<bench::ServerProcess>> others;
  // Started after set-up because each process gets a fixed clock at the time given here; after 50
  // matches that is 50 hours past the starting time. The constructor waits for the child's port
  // line, so a positive port means the child has reported its server started.
  for (int s = 1; s < storeOptions.servers; ++s) {
    others.push_back(std::make_unique<bench::ServerProcess>(argv[0], benchStore.url(), clock->nowMs(),
                                                            settings.passwordCost, settings.workers));
    if (others.back()->port() <= 0) return 1;
    ports.push_back(others.back()->port());
  }

  std::atomic<bool> stop{false};
  // One list per client, sized before the threads start. Each thread appends to its own list and
  // main reads them after the joins, so no lock is needed.
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<long> failures{0};
  std::vector<std::thread> threads;
  const auto start = Steady::now();
  const double cpuStart = processCpuSeconds();
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      // The thread was started by main and inherited the server's cores, so it has to move before
      // it does any work.
      pinning.pinClient();
      Http http(bench::portFor(ports, c), settings, annToken);
      const std::string body = Value{{"platform", "iphone"}, {"serverVersion", 1}}.dump();
      // The answer lands in one buffer reused across requests, as a real client's
      // download buffer would, so growing a fresh string each time is not measured.
      std::string received;
      received.reserve(1 << 20);
      while (!stop.load()) {
        httplib::Request req;
        req.method = "POST";
        req.path = "/parse/functions/me";
        req.headers = http.headers;
        req.set_header("Content-Type", "application/json");
        req.body = body;
        received.clear();
        // With a receiver set, httplib hands the body over in pieces and does not fill res.body,
        // which is why the check below looks at received. Returning true lets the download
        // continue.
        req.content_receiver = [&received](const char* data, size_t length, uint64_t, uint64_t) {
          received.append(data, length);
          return true;
        };
        httplib::Response res;
        httplib::Error error = httplib::Error::Success;
        const auto t0 = Steady::now();
        const bool sent = http.client.send(req, res, error);
        const auto t1 = Steady::now();
        // The closing brace is checked as well as the status, so an answer cut short counts as a
        // failure. Failed requests still add their latency to the list.
        if (!sent || res.status != 200 || received.empty() || received.back() != '}') ++failures;
        latencies[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  // Clients look at the flag between requests, so each finishes the one in progress. The elapsed
  // time is read after the joins and covers those last requests.
  stop = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
  const double cpu = processCpuSeconds() - cpuStart;
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Needs the sorted list. With 1000 samples p50 reads index 500; the min keeps the index inside
  // the list.
  auto pct = [&](double p) {
    return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
  };
  std::printf(
      "me: %d clients, %zu requests in %.1f s = %.0f req/s, failures %ld; p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max "
      "%.2f ms\n",
      clients, all.size(), elapsed, all.size() / elapsed, failures.load(), pct(0.5), pct(0.9), pct(0.99),
      all.empty() ? 0.0 : all.back());
  // Less sensitive to other load on the machine than the latencies; clients included.
  std::printf("process CPU per request (server and clients): %.3f ms\n", all.empty() ? 0.0 : cpu * 1000 / all.size());
  // Clearing closes each child's standard input and waits for it to exit, so no other process
  // still uses the database when benchStore drops it. This process's server then stops before its
  // data directory is removed.
  others.clear();
  server.stop();
  server.wait();
  std::filesystem::remove_all(dir);
  return 0;
}
