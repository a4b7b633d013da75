/*
 * Runs the server under parallel HTTP requests and then checks totals that a lost update, a
 * duplicate row or a mixed-up session would change. inParallel starts the threads, gives each its
 * own client and returns once they are all joined, so the checks after it see finished work.
 * Threads report through atomic counters or through containers guarded by a mutex. Within a test,
 * the expected numbers follow from kThreads and kPerThread.
 */
#include <atomic>
#include <set>
#include <thread>

#include "server_fixture.hpp"

namespace backend::testing {
namespace {

constexpr int kThreads = 12;
constexpr int kPerThread = 15;

class ConcurrencyTest : public ServerTest {
 protected:
  void registerFunctions(FunctionRegistry& registry) override {
    // Read-modify-write of one counter: lost updates would show in the total.
    registry.add("bump", [](CallContext& call) -> Result<Value> {
      // The row is used without a check, so a test has to insert the counter before it calls this
      // function.
      auto counter = call.store.getObject("Counter", "c000000001");
      (*counter)["n"] = (*counter)["n"].get<int>() + 1;
      call.store.replaceObject("Counter", *counter);
      return (*counter)["n"];
    });
  }

  // Sends through the client handed in, so each thread keeps to its own connection. Any method
  // other than PUT goes out as a POST.
  Reply call(httplib::Client& client, const std::string& method, const std::string& path, const Value& body,
             const std::string& token = {}) {
    const std::string full = "/parse" + path;
    if (method == "PUT") return toReply(client.Put(full.c_str(), headers(token), body.dump(), "application/json"));
    return toReply(client.Post(full.c_str(), headers(token), body.dump(), "application/json"));
  }

  template <class Work>
  void inParallel(Work work) {
    std::vector<std::thread> threads;
    // The index is copied because the loop goes on changing it, while work can be taken by
    // reference since the threads are joined before it goes away. The client is made on the new
    // thread and lives until work returns.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { work(t, *newClient()); });
    for (auto& thread : threads) thread.join();
  }
};

TEST_F(ConcurrencyTest, ParallelSignUpsKeepEveryUserOnceAndNamesUnique) {
  std::atomic<int> created{0}, taken{0}, other{0};
  std::mutex mutex;
  std::set<std::string> ids;
  inParallel([&](int t, httplib::Client& client) {
    for (int i = 0; i < kPerThread; ++i) {
      // Every thread also races for the same shared names.
      for (const std::string& name :
           {"own" + std::to_string(t) + "_" + std::to_string(i), "shared" + std::to_string(i)}) {
        const Reply reply = call(client, "POST", "/users", Value{{"username", name}, {"password", "pw"}});
        if (reply.status == 201) {
          ++created;
          std::lock_guard lock(mutex);
          ids.insert(reply.body["objectId"].get<std::string>());
        } else if (reply.body.value("code", 0) == 202) {
          ++taken;
        } else {
          ++other;
        }
      }
    }
  });
  EXPECT_EQ(other.load(), 0);
  // Each thread's own names all succeed and each shared name succeeds once: 12 * 15 + 15 = 195.
  EXPECT_EQ(created.load(), kThreads * kPerThread + kPerThread);
  // For each of the 15 shared names, the 11 threads that lose the race are told it is taken: 165.
  EXPECT_EQ(taken.load(), (kThreads - 1) * kPerThread);
  EXPECT_EQ(ids.size(), static_cast<size_t>(created.load()));
  const Account probe = signUp("probe");
  // A limit of 0 asks for the count without rows; the extra one is the probe account itself,
  // giving 196.
  EXPECT_EQ(get("/users", {{"count", "1"}, {"limit", "0"}}, probe.token).body["count"], created.load() + 1);
}

TEST_F(ConcurrencyTest, ParallelLogInsEachGetAWorkingSession) {
  for (int t = 0; t < kThreads; ++t) signUp("player" + std::to_string(t), "pw");
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> sessions;  // user id, token
  std::atomic<int> unusable{0};
  inParallel([&](int t, httplib::Client& client) {
    for (int i = 0; i < kPerThread; ++i) {
      const Reply reply = toReply(
          client.Get("/parse/login", {{"username", "player" + std::to_string(t)}, {"password", "pw"}}, headers({})));
      // A failed ASSERT here leaves only this thread's lambda; the size check after the join then
      // catches the missing sessions.
      ASSERT_EQ(reply.status, 200) << reply.body.dump();
      const std::string token = reply.body["sessionToken"];
      // Saved before the answer: the very next request may use it, on any connection.
      if (toReply(client.Get("/parse/users/me", headers(token))).body.value("objectId", "") != reply.body["objectId"])
        ++unusable;
      // Locked only after both requests, so that the threads' requests can overlap.
      std::lock_guard lock(mutex);
      sessions.emplace_back(reply.body["objectId"], token);
    }
  });
  EXPECT_EQ(unusable.load(), 0);
  ASSERT_EQ(sessions.size(), static_cast<size_t>(kThreads * kPerThread));
  std::set<std::string> tokens;
  for (const auto& [userId, token] : sessions) {
    tokens.insert(token);
    EXPECT_EQ(get("/users/me", {}, token).body["objectId"], userId);
  }
  // A token handed out twice would make the set smaller than the list.
  EXPECT_EQ(tokens.size(), sessions.size());

  // Each session is revoked on its own: the user's other sessions stay valid.
  for (size_t i = 0; i < sessions.size(); i += 2)
    ASSERT_EQ(post("/logout", Value::object(), sessions[i].second).status, 200);
  // Even positions were logged out above and must answer 209; odd ones must still lead to their
  // own user.
  for (size_t i = 0; i < sessions.size(); ++i) {
    const Reply me = get("/users/me", {}, sessions[i].second);
    if (i % 2 == 0)
      EXPECT_EQ(me.body["code"], 209);
    else
      EXPECT_EQ(me.body["objectId"], sessions[i].first);
  }
}

TEST_F(ConcurrencyTest, ParallelUpdatesAndFunctionCallsLoseNothing) {
  {
    // The block ends this write transaction before any request starts.
    auto tx = store_->begin(TxMode::Write);
    tx->insertObject("Counter", Value{{"objectId", "c000000001"}, {"createdAt", "t"}, {"updatedAt", "t"}, {"n", 0}});
    tx->commit();
  }
  std::vector<Account> accounts;
  for (int t = 0; t < kThreads; ++t) accounts.push_back(signUp("player" + std::to_string(t)));
  std::atomic<int> failures{0};
  inParallel([&](int t, httplib::Client& client) {
    // The account list is complete before the threads start and is only read by them, so it needs
    // no lock.
    const Account& me = accounts[static_cast<size_t>(t)];
    for (int i = 0; i < kPerThread; ++i) {
      if (call(client, "PUT", "/users/" + me.id, Value{{"picture", "pic" + std::to_string(i)}}, me.token).status != 200)
        ++failures;
      if (call(client, "POST", "/functions/bump", Value::object(), me.token).status != 200) ++failures;
      // Walks round the other players. For thread 0, i = 0 to 10 gives players 1 to 11, i = 11
      // gives itself and is skipped, and i = 12 to 14 gives players 1 to 3 again.
      const Account& other = accounts[static_cast<size_t>((t + 1 + i) % kThreads)];
      if (&other != &me) {
        const Value row{{"user1", pointerValue("_User", me.id)}, {"user2", pointerValue("_User", other.id)}};
        const int status = call(client, "POST", "/classes/UserFriend", row, me.token).status;
        // Those repeated pairs may be refused with 400; any other status apart from 201 is a
        // failure.
        if (status != 201 && status != 400) ++failures;
      }
    }
  });
  EXPECT_EQ(failures.load(), 0);
  auto tx = store_->begin(TxMode::Read);
  // One bump for each pass of each thread: 12 * 15 = 180.
  EXPECT_EQ((*tx->getObject("Counter", "c000000001"))["n"], kThreads * kPerThread);
  // Each player is updated by one thread in order, so the last value, i = 14, must be the one that
  // stays.
  for (const Account& account : accounts) EXPECT_EQ((*tx->getObject("_User", account.id))["picture"], "pic14");
  // Each player befriended each other player once at most: no duplicated rows.
  Query all;
  all.limit = 1000;
  std::set<std::pair<std::string, std::string>> pairs;
  const auto rows = tx->findObjects("UserFriend", all);
  for (const Value& row : rows) pairs.emplace(row["user1"]["objectId"], row["user2"]["objectId"]);
  EXPECT_EQ(pairs.size(), rows.size());
  // Pairs have a direction, so A with B and B with A are two rows: 12 * 11 = 132, well under the
  // query's limit.
  EXPECT_EQ(rows.size(), static_cast<size_t>(kThreads * (kThreads - 1)));
}

}  // namespace
}  // namespace backend::testing
