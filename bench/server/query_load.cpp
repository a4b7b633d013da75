// Load run of the game's queries over loopback on a large store: 100,000 users (with elo),
// 100 categories, 200,000 matches, 200,000 friend rows, and the range-and-order query on
// 10,000 objects of a class with a declared index. 64 clients; each query kind is asked in
// turn and timed on its own: req/s, p50 and p99 per kind.
//   query_load [--clients N] [--seconds S] [--server-cores K]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core_pinning.hpp"
#include "http/server.hpp"
#include "store/sqlite_store.hpp"
#include "util/clock.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace {

using namespace backend;
using Steady = std::chrono::steady_clock;

// seed() draws its user numbers below kUsers, so the pointers it writes name users it has
// inserted.
constexpr int kUsers = 100000, kPlaylists = 100, kMatches = 200000, kFriends = 200000, kScores = 10000;

// Pads to seven digits, so id("u", 42) is "u0000042". Ids with one prefix have equal length and
// sort as text in number order.
std::string id(const char* prefix, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%07d", prefix, n);
  return buffer;
}

// Takes the fields by value and adds the id and both times, which start out equal, as for an
// object never updated.
Value record(const std::string& objectId, std::int64_t ms, Value fields) {
  fields["objectId"] = objectId;
  fields["createdAt"] = formatIsoTime(ms);
  fields["updatedAt"] = formatIsoTime(ms);
  return fields;
}

// The users' session tokens, one per client.
std::vector<std::string> seed(Store& store, std::int64_t now, int clients) {
  // The fixed seed repeats the same random choices from run to run of one build; the times and the
  // session tokens still differ.
  std::mt19937 random(11);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto user = [&](int n) { return pointerValue("_User", id("u", n)); };
  // One transaction covers all the rows and sessions, which avoids a commit per row. Nothing is
  // kept unless the commit at the end is reached.
  auto tx = store.begin(TxMode::Write);
  // Users are created one second apart going back from now, which gives the leaderboard's second
  // order key distinct values when elos tie. Elos run from 800 to 1999.
  for (int i = 0; i < kUsers; ++i)
    tx->insertObject("_User", record(id("u", i), now - i * 1000LL,
                                     {{"username", "user" + std::to_string(i)}, {"elo", 800 + pick(1200)}}));
  for (int i = 0; i < kPlaylists; ++i)
    tx->insertObject(
        "Playlist",
        record(id("p", i), now, {{"title", "Playlist " + std::to_string(i)}, {"weight", pick(100)}, {"online", true}}));
  // Spreads the matches over the last 30 days. The LL matters: 2,592,000 seconds times 1000 does
  // not fit a 32-bit int. About one match in 1000 is open, some 200 in all.
  for (int i = 0; i < kMatches; ++i)
    tx->insertObject("Match", record(id("m", i), now - pick(30 * 86400) * 1000LL,
                                     {{"player1", user(pick(kUsers))},
                                      {"player2", user(pick(kUsers))},
                                      {"open", pick(1000) == 0},
                                      {"status", "playing"}}));
  // The modulo gives each user exactly two rows as user1, so the friends query has the same number
  // of rows to find for every client.
  for (int i = 0; i < kFriends; ++i)
    tx->insertObject("UserFriend",
                     record(id("f", i), now, {{"user1", user(i % kUsers)}, {"user2", user(pick(kUsers))}}));
  for (int i = 0; i < kScores; ++i)
    tx->insertObject("GameScore", record(id("s", i), now, {{"score", pick(200)}, {"player", user(pick(kUsers))}}));
  std::vector<std::string> tokens;
  // Spreads the clients' users over the whole range: 64 clients give a step of 1562, so client 3
  // is user 4686. main repeats this formula to get the id that belongs to a token, so the two must
  // change together.
  for (int c = 0; c < clients; ++c) {
    tokens.push_back(newSessionToken());
    // The store gets the digest, while the client keeps the token itself to send in its header.
    tx->addSession(tokenDigest(tokens.back()), id("u", c * (kUsers / clients)), formatIsoTime(now));
  }
  tx->commit();
  return tokens;
}

// Reorders the caller's list, as nth_element puts just the wanted value in place, which is cheaper
// than a full sort. With 200 values p = 0.5 reads index 100; an empty list gives 0.
double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

struct Kind {
  const char* name;
  std::string path;
  // A plain function pointer, so the lambdas in main cannot capture; the asking user's id comes in
  // as the argument, and the kinds that do not depend on the player ignore it.
  httplib::Params (*params)(const std::string& me);
};

}  // namespace

int main(int argc, char** argv) {
  int clients = 64, serverCores = 0;
  double seconds = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--clients")) clients = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--server-cores")) serverCores = std::atoi(argv[i + 1]);
  }
  CorePinning pinning;
  if (!pinning.pinServer(serverCores)) return 1;
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel-query-load-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  RealClock clock;
  auto store = std::make_shared<SqliteStore>(dir / "vantrel.sqlite");
  const auto seedStart = Steady::now();
  // Seeding works on the store directly and finishes before the server is made, so no HTTP request
  // is involved.
  const std::vector<std::string> tokens = seed(*store, clock.nowMs(), clients);
  std::printf("seeded %d users and %d objects in %.1f s\n", kUsers, kPlaylists + kMatches + kFriends + kScores,
              std::chrono::duration<double>(Steady::now() - seedStart).count());

  Settings settings;
  settings.port = 0;
  settings.dataDir = dir;
  settings.passwordCost = PasswordCost::Fast;
  // The declared index serves the last query kind, which filters and orders on score.
  settings.indexes = {{"GameScore", "score", false}};
  const auto indexStart = Steady::now();
  // The timing surrounds the constructor, which gets the index settings while the 10,000 GameScore
  // rows are already in the store.
  Server server(settings, store, std::make_shared<RealClock>());
  std::printf("indexes made in %.1f s\n", std::chrono::duration<double>(Steady::now() - indexStart).count());
  const int port = server.start();
  if (port < 0) return 1;

  const std::vector<Kind> kinds = {
      {"leaderboard (top 50 by elo)", "/parse/users",
       [](const std::string&) {
         // The lower bound lets every seeded elo through, so the cost lies in ordering 100,000
         // users and taking 50.
         return httplib::Params{
             {"where", R"({"elo":{"$gte":-1000000000}})"}, {"order", "-elo,createdAt"}, {"limit", "50"}};
       }},
      {"rank (count above an elo)", "/parse/users",
       [](const std::string&) {
         // Asks for the count without rows. Elos above 1500 are 499 of the 1200 possible values,
         // so roughly 42% of the users are counted.
         return httplib::Params{{"where", R"({"elo":{"$gt":1500}})"}, {"count", "1"}, {"limit", "0"}};
       }},
      {"category list", "/parse/classes/Playlist",
       [](const std::string&) {
         return httplib::Params{{"order", "-weight"}};
       }},
      {"the player's matches", "/parse/classes/Match",
       [](const std::string& me) {
         // The pointer is used in both arms of the $or. The id is a letter and digits, so it can
         // be joined into the JSON without escaping.
         const std::string p = R"({"__type":"Pointer","className":"_User","objectId":")" + me + "\"}";
         return httplib::Params{{"where", R"({"$or":[{"player1":)" + p + R"(},{"player2":)" + p + "}]}"},
                                {"order", "-updatedAt"},
                                {"limit", "200"}};
       }},
      {"the friends list", "/parse/classes/UserFriend",
       [](const std::string& me) {
         return httplib::Params{
             {"where", R"({"user1":{"__type":"Pointer","className":"_User","objectId":")" + me + "\"}}"}};
       }},
      {"range and order on 10,000 objects", "/parse/classes/GameScore",
       [](const std::string&) {
         // Scores run from 0 to 199, so about half of the rows pass the filter before the order
         // and the limit pick ten.
         return httplib::Params{{"where", R"({"score":{"$gt":100}})"}, {"order", "-score"}, {"limit", "10"}};
       }},
  };

  const httplib::Headers keys{{"X-Parse-Application-Id", settings.appId}, {"X-Parse-REST-API-Key", settings.restKey}};
  // Indexed by client, then by query kind, and sized before the threads start. Each thread appends
  // to its own row, so no lock is needed.
  std::vector<std::vector<std::vector<double>>> samples(static_cast<size_t>(clients),
                                                        std::vector<std::vector<double>>(kinds.size()));
  std::atomic<long> failures{0};
  const auto start = Steady::now();
  // Shared by all clients and checked before each request. A request begun just before it still
  // completes, so the elapsed time is read after the joins.
  const auto deadline = start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      pinning.pinClient();
      httplib::Client client("127.0.0.1", port);
      client.set_tcp_nodelay(true);
      client.set_keep_alive(true);
      httplib::Headers headers = keys;
      headers.emplace("X-Parse-Session-Token", tokens[static_cast<size_t>(c)]);
      const std::string me = id("u", c * (kUsers / clients));
      // Starting at the client's own number staggers the kinds: client 0 begins with the
      // leaderboard, client 1 with the rank, and client 6 with the leaderboard again. The kinds
      // therefore run mixed, not in separate phases.
      for (size_t n = static_cast<size_t>(c); Steady::now() < deadline; ++n) {
        const Kind& kind = kinds[n % kinds.size()];
        const auto t0 = Steady::now();
        const auto result = client.Get(kind.path, kind.params(me), headers);
        // The sample covers building the parameters and receiving the whole answer, and failed
        // requests are recorded too.
        samples[static_cast<size_t>(c)][n % kinds.size()].push_back(
            std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
        if (!result || result->status != 200) ++failures;
      }
    });
  for (auto& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
  server.stop();
  server.wait();
  std::printf("%d clients, %.1f s, %ld failed\n", clients, elapsed, failures.load());
  for (size_t k = 0; k < kinds.size(); ++k) {
    std::vector<double> all;
    for (const auto& mine : samples) all.insert(all.end(), mine[k].begin(), mine[k].end());
    // Each kind's rate is divided by the whole run's time, although the kinds share that time, so
    // the six rates add up to the total throughput.
    std::printf("  %-36s %8zu requests, %7.0f req/s, p50 %.2f ms, p99 %.2f ms\n", kinds[k].name, all.size(),
                static_cast<double>(all.size()) / elapsed, percentile(all, 0.5), percentile(all, 0.99));
  }
  std::filesystem::remove_all(dir);
  // A single failed request makes the exit status 1, so a script can tell.
  return failures.load() == 0 ? 0 : 1;
}
