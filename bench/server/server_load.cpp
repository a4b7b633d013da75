// Load run over loopback: 64 clients against a store of 10,000 users and 50,000 objects,
// doing log-ins, reads with include and $or queries with order. Prints req/s and p50/p99,
// for the fast password hashing of load runs and for the interactive cost of real servers
// ("--hashing fast|interactive|both", both by default). "--server-cores K": see core_pinning.hpp.
// "--rate R" paces the clients to R requests per second in all (latency counted from
// when each request was due). "--postgresql URL [--servers 2]": see bench_servers.hpp.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "auth/password_hasher.hpp"
#include "bench_servers.hpp"
#include "core_pinning.hpp"
#include "http/server.hpp"
#include "util/clock.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace {

using namespace backend;
using Steady = std::chrono::steady_clock;

// Client c logs in as user c * (kUsers / clients), so with at most 10,000 clients each one has a
// user of its own.
constexpr int kUsers = 10000;
constexpr int kPlaylists = 100, kMusics = 5000, kQuestions = 20000, kRounds = 10000;
// Gifts take what is left of the 50,000 objects: 50000 - 100 - 5000 - 20000 - 10000 = 14900.
// Raising another count shrinks this one, and the sum must stay below 50,000.
constexpr int kGifts = 50000 - kPlaylists - kMusics - kQuestions - kRounds;

struct Options {
  int clients = 64;
  // A budget shared by all clients, not a number for each. A run ends when this or the time in
  // seconds is used up, whichever comes first.
  long requests = 300000;
  double seconds = 30;
  std::vector<PasswordCost> costs{PasswordCost::Fast, PasswordCost::Interactive};
  std::string mix = "all";  // "all" (log-in, read, query in turn), or only "login", "read" or "query"
  int serverCores = 0;
  CorePinning pinning;
  double rate = 0;  // requests per second in all; 0: each client sends as fast as it can
  bench::StoreOptions store;
  // Path of this executable, taken from argv[0] and used to start the extra server processes.
  const char* program = "";
};

// Ids kept from seeding so that clients can address objects without asking the server. The index
// in users equals the number in the user name: users[468] is the id of "user468".
struct Seeded {
  std::vector<std::string> users, rounds;
};

// Pads the number to seven digits, so id("u", 42) gives "u0000042". Seeding relies on this to
// point at objects by number alone, as in id("m", pick(kMusics)).
std::string id(const char* prefix, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%07d", prefix, n);
  return buffer;
}

// Takes the fields by value and hands them back with the id and both dates filled in. Creation and
// update get the same time, which the Gift query later filters and sorts on.
Value record(const std::string& objectId, std::int64_t ms, Value fields) {
  fields["objectId"] = objectId;
  fields["createdAt"] = formatIsoTime(ms);
  fields["updatedAt"] = formatIsoTime(ms);
  return fields;
}

// Fills the store directly, without going through HTTP, and returns the ids the clients need.
// Users go in first because the gifts further down pick from seeded.users.
Seeded seed(Store& store, PasswordHasher& hasher, std::int64_t now) {
  // The fixed seed repeats the same sequence of draws for every run, so runs can be compared.
  // Adding or moving a pick() call changes the data drawn after it.
  std::mt19937 random(7);
  // Gives a number from 0 to n - 1; n must be above zero because of the modulo.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Seeded seeded;
  const std::string hash = *hasher.hash("password");  // one hash for all: the cost is paid at log-in
  // All inserts share one write transaction that is committed once at the end, instead of one
  // commit for each of the 60,000 records.
  auto tx = store.begin(TxMode::Write);
  for (int i = 0; i < kUsers; ++i) {
    seeded.users.push_back(id("u", i));
    tx->insertObject("_User", record(seeded.users.back(), now,
                                     {{"username", "user" + std::to_string(i)},
                                      {"displayName", "User " + std::to_string(i)},
                                      {"country", "FR"},
                                      {"email", "user" + std::to_string(i) + "@example.com"},
                                      {"level", pick(50)}}));
    // Every user gets the same password, which is why the clients can log in with "password"
    // whatever user they take.
    tx->setPasswordHash(seeded.users.back(), hash);
  }
  for (int i = 0; i < kPlaylists; ++i)
    tx->insertObject("Playlist",
                     record(id("p", i), now, {{"title", "Playlist " + std::to_string(i)}, {"weight", pick(100)}}));
  for (int i = 0; i < kMusics; ++i)
    tx->insertObject("Music", record(id("m", i), now, {{"title", "Song " + std::to_string(i)}, {"preview", "x.mp3"}}));
  for (int i = 0; i < kQuestions; ++i)
    tx->insertObject("Question", record(id("q", i), now,
                                        {{"music", pointerValue("Music", id("m", pick(kMusics)))},
                                         {"answers", {"a", "b", "c", "d"}}}));
  for (int i = 0; i < kRounds; ++i) {
    Value questions = Value::array();
    // The five draws are independent, so a round may hold the same question twice.
    for (int k = 0; k < 5; ++k) questions.push_back(pointerValue("Question", id("q", pick(kQuestions))));
    seeded.rounds.push_back(id("r", i));
    tx->insertObject(
        "Round", record(seeded.rounds.back(), now,
                        {{"questions", questions}, {"category", pointerValue("Playlist", id("p", pick(kPlaylists)))}}));
  }
  // Update times are spread evenly over the last three days, in whole seconds. The query asks for
  // the last day in its second branch, so that date filter lets through about a third of the
  // gifts. Sender and receiver are drawn separately and can be the same user.
  for (int i = 0; i < kGifts; ++i)
    tx->insertObject("Gift",
                     record(id("g", i), now - pick(3 * 86400) * 1000LL,
                            {{"status", pick(2) ? "pending" : "accepted"},
                             {"userFrom", pointerValue("_User", seeded.users[static_cast<size_t>(pick(kUsers))])},
                             {"userTo", pointerValue("_User", seeded.users[static_cast<size_t>(pick(kUsers))])}}));
  tx->commit();
  return seeded;
}

struct Sample {
  int kind;
  double ms;
  bool ok;
};

// The machine's load average over the last minute, to judge figures taken on a shared machine.
std::string loadAverage() {
  // This path exists on Linux. Elsewhere the stream fails to open, the string stays empty and the
  // result is "?".
  std::ifstream file("/proc/loadavg");
  std::string first;
  file >> first;
  return first.empty() ? "?" : first;
}

// Picks the value at rank p without a full sort: 10 values at p = 0.5 give index 5, the sixth
// smallest. The index is capped at the last element, so p = 1 yields the maximum. The vector is
// reordered, which does no harm to later calls on it, and an empty one gives 0.
double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

// One run at one hashing cost on a new store; false when a request failed.
bool run(const Options& options, PasswordCost cost) {
  std::printf("%s, password hashing: %s, load average %s\n", options.store.name().c_str(),
              cost == PasswordCost::Fast ? "fast (load runs only)" : "interactive (the default)",
              loadAverage().c_str());
  // The process id keeps two benchmarks running side by side out of each other's directory. Both
  // hashing costs of one process use the same path, so it is emptied before each run.
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel-server-load-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  RealClock realClock;
  bench::BenchStore benchStore(options.store, dir);
  const std::shared_ptr<Store> store = benchStore.store();
  PasswordHasher hasher(cost);
  const auto seedStart = Steady::now();
  const Seeded seeded = seed(*store, hasher, realClock.nowMs());
  std::printf("seeded %d users and %d objects in %.1f s\n", kUsers,
              kPlaylists + kMusics + kQuestions + kRounds + kGifts,
              std::chrono::duration<double>(Steady::now() - seedStart).count());

  Settings settings;
  // Port 0 asks the system for a free port; start() returns the one obtained, or a negative number
  // on failure.
  settings.port = 0;
  settings.dataDir = dir;
  // Sized from the client count, since every client keeps its connection open: 64 clients give 80
  // workers, 16 more than there are connections.
  settings.workers = options.clients + 16;
  settings.passwordCost = cost;
  Server server(settings, store, std::make_shared<RealClock>());
  const int port = server.start();
  if (port < 0) return false;
  std::vector<int> ports = {port};
  std::vector<std::unique_ptr<bench::ServerProcess>> others;
  // Starts at 1 because the server inside this process is the first one; "--servers 2" therefore
  // adds one process. The extra ones get the same store URL, hashing cost and worker count.
  for (int s = 1; s < options.store.servers; ++s) {
    others.push_back(
        std::make_unique<bench::ServerProcess>(options.program, benchStore.url(), 0, cost, settings.workers));
    if (others.back()->port() <= 0) return false;
    ports.push_back(others.back()->port());
  }

  const httplib::Headers keys{{"X-Parse-Application-Id", settings.appId}, {"X-Parse-REST-API-Key", settings.restKey}};
  // Counts requests over all threads. Each client takes a number before it sends, so together they
  // cannot send more than options.requests.
  std::atomic<long> issued{0};
  const auto start = Steady::now();
  const auto deadline =
      start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(options.seconds));
  // One list per client, created before the threads start. Each thread appends to its own list, so
  // no lock is needed, and the lists are read after the joins.
  std::vector<std::vector<Sample>> samples(static_cast<size_t>(options.clients));
  std::vector<std::thread> threads;
  for (int c = 0; c < options.clients; ++c) {
    // The client number is copied because the loop variable moves on while the thread runs. The
    // other captures are references, valid because every thread is joined before this function
    // leaves their scope.
    threads.emplace_back([&, c] {
      options.pinning.pinClient();
      httplib::Client client("127.0.0.1", bench::portFor(ports, c));
      client.set_tcp_nodelay(true);
      client.set_keep_alive(true);
      // At the interactive cost log-ins queue for the hashing slots for seconds.
      client.set_read_timeout(120, 0);
      std::mt19937 random(static_cast<unsigned>(c) + 1);
      // Spreads the clients over the users: with 64 clients the step is 10000 / 64 = 156, so
      // client 3 is user 468.
      const int me = c * (kUsers / options.clients);
      const std::string username = "user" + std::to_string(me);
      std::string token;
      auto& mine = samples[static_cast<size_t>(c)];
      // At a set rate each client keeps its own schedule; a late request is timed from
      // when it was due, so a stall shows in the figures instead of hiding.
      const auto interval = std::chrono::duration_cast<Steady::duration>(
          std::chrono::duration<double>(options.rate > 0 ? options.clients / options.rate : 0));
      // Staggers the first requests over one interval. At 640 requests per second and 64 clients
      // the interval is 100 ms, and client 32 starts 50 ms in.
      auto due = Steady::now() + interval * c / std::max(1, options.clients);
      for (long n = 0; issued.fetch_add(1) < options.requests && Steady::now() < deadline; ++n) {
        if (options.rate > 0) {
          // Returns at once when the due time has passed, so a client that fell behind sends back
          // to back until it has caught up with its schedule.
          std::this_thread::sleep_until(due);
        }
        int kind = static_cast<int>(n % 3);
        // Without a token the request is a log-in whatever the mix, so "read" and "query" runs
        // also show at least one log-in for each client that sends anything. After that an
        // unlisted mix name behaves like "all".
        if (token.empty() || options.mix == "login")
          kind = 0;
        else if (options.mix == "read")
          kind = 1;
        else if (options.mix == "query")
          kind = 2;
        httplib::Headers headers = keys;
        if (!token.empty()) headers.emplace("X-Parse-Session-Token", token);
        // With a rate, a request due at 100 ms, sent at 130 and answered at 140 counts as 40 ms,
        // not 10. Without one, timing starts just before the request is built.
        const auto t0 = options.rate > 0 ? due : Steady::now();
        due += interval;
        auto send = [&]() -> httplib::Result {
          if (kind == 0) return client.Get("/parse/login", {{"username", username}, {"password", "password"}}, headers);
          if (kind == 1) {
            const std::string& round = seeded.rounds[random() % seeded.rounds.size()];
            return client.Get(("/parse/classes/Round/" + round).c_str(),
                              {{"include", "questions,category,questions.music"}}, headers);
          }
          const Value ptr = pointerValue("_User", seeded.users[static_cast<size_t>(me)]);
          // Matches pending gifts sent to this user, or gifts this user sent that changed within
          // the last 24 hours. The second branch starts as an empty object and is filled below,
          // with a time limit that moves with the clock.
          Value where = Value::parse(R"({"$or": [{"status": "pending"}, {}]})");
          where["$or"][0]["userTo"] = ptr;
          where["$or"][1]["userFrom"] = ptr;
          where["$or"][1]["updatedAt"] = Value{{"$gt", formatIsoTime(realClock.nowMs() - 86400000)}};
          return client.Get("/parse/classes/Gift",
                            {{"where", where.dump()}, {"include", "userFrom,userTo"}, {"order", "-updatedAt"}},
                            headers);
        };
        const httplib::Result result = send();
        const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        // The result is empty when no response arrived, so it is tested before its status is read.
        const bool ok = result && result->status == 200;
        // Kept from the first successful log-in. Later log-ins are measured but do not replace it.
        if (ok && kind == 0 && token.empty()) token = Value::parse(result->body)["sessionToken"];
        mine.push_back({kind, ms, ok});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Runs until the last client has finished, so requests still in flight at the deadline count in
  // both the time and the total.
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
  // The extra servers end first, then the one in this process stops and is waited for, all before
  // the data directory is deleted below.
  others.clear();
  server.stop();
  server.wait();

  const char* names[] = {"log-in", "read Round with include", "Gift query with $or, include and order"};
  std::vector<double> all, byKind[3];
  long failures = 0;
  for (const auto& list : samples)
    for (const Sample& s : list) {
      // Failed requests stay in the latency figures, so a timeout shows up in p99 as well as in
      // the failure count.
      all.push_back(s.ms);
      byKind[s.kind].push_back(s.ms);
      failures += !s.ok;
    }
  std::printf("%d clients, %zu requests in %.2f s: %.0f req/s, p50 %.2f ms, p99 %.2f ms, %ld failed\n", options.clients,
              all.size(), elapsed, static_cast<double>(all.size()) / elapsed, percentile(all, 0.5),
              percentile(all, 0.99), failures);
  for (int k = 0; k < 3; ++k)
    if (!byKind[k].empty())
      std::printf("  %-40s %7zu requests, p50 %.2f ms, p99 %.2f ms\n", names[k], byKind[k].size(),
                  percentile(byKind[k], 0.5), percentile(byKind[k], 0.99));
  std::printf("load average after the run %s\n\n", loadAverage().c_str());
  std::filesystem::remove_all(dir);
  return failures == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The extra server processes run this same executable; in that case the call does the serving
  // and main returns its status. It has to come before the benchmark's own options are read.
  if (int status = 0; bench::serveIfAsked(argc, argv, status)) return status;
  Options options;
  options.program = argv[0];
  // Options are read as pairs of key and value, so a last key without a value is ignored.
  // "--hashing both" matches no branch and leaves the default of both costs.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (options.store.take(key, value))
      continue;
    else if (key == "--clients")
      options.clients = std::stoi(value);
    else if (key == "--requests")
      options.requests = std::stol(value);
    else if (key == "--seconds")
      options.seconds = std::stod(value);
    else if (key == "--hashing" && value == "fast")
      options.costs = {PasswordCost::Fast};
    else if (key == "--hashing" && value == "interactive")
      options.costs = {PasswordCost::Interactive};
    else if (key == "--mix")
      options.mix = value;
    else if (key == "--server-cores")
      options.serverCores = std::stoi(value);
    else if (key == "--rate")
      options.rate = std::stod(value);
  }
  // Done before any server or client thread exists; each client thread then calls pinClient() for
  // itself.
  if (!options.pinning.pinServer(options.serverCores)) return 1;
  bool ok = true;
  // run() stands before "&& ok" so that a failure at the first cost does not skip the second.
  for (const PasswordCost cost : options.costs) ok = run(options, cost) && ok;
  return ok ? 0 : 1;
}
