// GCC 12 at -O2 reports overlapping copies inside libstdc++ where this file joins strings
// with operator+; a known false positive of its -Wrestrict (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "store/query_parser.hpp"
#include "store/sqlite_connection.hpp"
#include "store/sqlite_store.hpp"

namespace backend {
namespace {

class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrel-store-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path file() const { return dir_ / "vantrel.sqlite"; }

  std::filesystem::path dir_;
};

// Concurrent log-ins share commits; a session that cannot be written (here a digest that
// exists already) must fail alone, never the sessions written in the same commit.
TEST_F(StoreFileTest, ConcurrentSessionsAreAllSavedAndAFailingOneFailsAlone) {
  constexpr int kThreads = 16, kPerThread = 25;
  SqliteStore store(file());
  store.createSession("taken", "u-first", "2026-01-01T00:00:00.000Z");
  std::atomic<int> refused{0}, otherFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string digest = "d" + std::to_string(t) + "-" + std::to_string(i);
        try {
          store.createSession(digest, "u" + std::to_string(t), "2026-01-01T00:00:00.000Z");
        } catch (const StoreError&) {
          ++otherFailures;
        }
        if (i % 5 == 0) {
          try {
            store.createSession("taken", "u" + std::to_string(t), "2026-01-01T00:00:00.000Z");
          } catch (const StoreError&) {
            ++refused;
          }
        }
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(otherFailures.load(), 0);
  EXPECT_EQ(refused.load(), kThreads * kPerThread / 5);

  auto tx = store.begin(TxMode::Read);
  EXPECT_EQ(tx->sessionUser("taken"), "u-first");
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPerThread; ++i)
      EXPECT_EQ(tx->sessionUser("d" + std::to_string(t) + "-" + std::to_string(i)), "u" + std::to_string(t));
}

TEST_F(StoreFileTest, SessionsFromTheQueueAreRevocableOneByOne) {
  SqliteStore store(file());
  store.createSession("a", "u1", "2026-01-01T00:00:00.000Z");
  store.createSession("b", "u1", "2026-01-01T00:00:00.000Z");
  {
    auto tx = store.begin(TxMode::Write);
    EXPECT_TRUE(tx->removeSession("a"));
    EXPECT_FALSE(tx->removeSession("a"));
    tx->commit();
  }
  auto tx = store.begin(TxMode::Read);
  EXPECT_EQ(tx->sessionUser("a"), std::nullopt);
  EXPECT_EQ(tx->sessionUser("b"), "u1");
}

// The checkpointer starts the log over only when no reader still needs it, and never
// waits longer than its limit for one.
// $in lists of every length up to the limit, of texts, numbers, ids, pointers, mixed and beside
// another constraint: each once ran past SQLite's expression depth or compound select limit.
TEST_F(StoreFileTest, InListsUpToTheLimitFindTheirRows) {
  SqliteStore store(file());
  auto pointer = [](const std::string& id) { return pointerValue("Playlist", id); };
  {
    auto tx = store.begin(TxMode::Write);
    const char* const when = "2026-01-01T00:00:00.000Z";
    tx->insertObject(
        "Playlist", Value{{"objectId", "rock"}, {"createdAt", when}, {"updatedAt", when}, {"title", "Rock"}, {"w", 2}});
    tx->insertObject(
        "Playlist", Value{{"objectId", "jazz"}, {"createdAt", when}, {"updatedAt", when}, {"title", "Jazz"}, {"w", 7}});
    tx->insertObject(
        "Round", Value{{"objectId", "r1"}, {"createdAt", when}, {"updatedAt", when}, {"category", pointer("jazz")}});
    tx->commit();
  }
  struct Case {
    const char* name;
    std::string className, field;
    Value wanted;                      // matches one object, put last in the list
    std::function<Value(int)> filler;  // values that match nothing
    std::string expected;
    Value beside = Value::object();  // another constraint of the same where
  };
  const std::vector<Case> cases = {
      {"texts", "Playlist", "title", "Rock", [](int i) { return Value("t" + std::to_string(i)); }, "rock"},
      {"numbers", "Playlist", "w", 7, [](int i) { return Value(1000 + i); }, "jazz"},
      {"ids", "Playlist", "objectId", "jazz", [](int i) { return Value("id" + std::to_string(i)); }, "jazz"},
      {"pointers", "Round", "category", pointer("jazz"), [&](int i) { return pointer("p" + std::to_string(i)); }, "r1"},
      {"mixed", "Playlist", "title", "Jazz", [&](int i) { return i % 2 ? Value(i) : pointer("p" + std::to_string(i)); },
       "jazz"},
      {"beside a range", "Playlist", "title", "Jazz", [](int i) { return Value("t" + std::to_string(i)); }, "jazz",
       Value{{"w", {{"$gt", 3}}}}},
  };
  for (const Case& c : cases) {
    for (const int size : {1, 2, 500, 501, 996, 1000}) {
      Value list = Value::array();
      for (int i = 0; i + 1 < size; ++i) list.push_back(c.filler(i));
      list.push_back(c.wanted);
      Value where = c.beside;
      where[c.field] = Value{{"$in", list}};
      auto parsed = parseWhere(where);
      ASSERT_TRUE(parsed) << c.name;
      Query query;
      query.where = parsed.value();
      auto tx = store.begin(TxMode::Read);
      std::vector<Value> found;
      ASSERT_NO_THROW(found = tx->findObjects(c.className, query)) << c.name << " " << size;
      ASSERT_EQ(found.size(), 1u) << c.name << " " << size;
      EXPECT_EQ(found[0]["objectId"], c.expected) << c.name << " " << size;
      EXPECT_EQ(tx->countObjects(c.className, query.where), 1) << c.name << " " << size;
    }
  }
}

TEST_F(StoreFileTest, RestartWaitsForReadersOnlyWithinItsLimit) {
  SqliteConnection writer(file());
  writer.exec("PRAGMA journal_mode=WAL");
  writer.exec("CREATE TABLE t(v TEXT)");
  auto write = [&] { writer.exec("INSERT INTO t VALUES(hex(randomblob(2000)))"); };
  write();

  SqliteConnection reader(file()), checkpointer(file());
  checkpointer.setBusyLimit(std::chrono::milliseconds(0));
  reader.exec("BEGIN");
  auto count = reader.prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.integer(0), 1);
  for (int i = 0; i < 20; ++i) write();

  // The open read keeps an older snapshot: the log cannot be fully copied nor restarted.
  const auto blocked = checkpointer.checkpoint(SQLITE_CHECKPOINT_RESTART);
  EXPECT_FALSE(blocked.complete);
  EXPECT_GT(blocked.logFrames, 20);

  count.run();
  reader.exec("COMMIT");
  const auto done = checkpointer.checkpoint(SQLITE_CHECKPOINT_RESTART);
  EXPECT_TRUE(done.complete);
  // The next commit writes from the start of the log again.
  write();
  const auto after = checkpointer.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
  EXPECT_TRUE(after.complete);
  EXPECT_LT(after.logFrames, blocked.logFrames);
  EXPECT_GT(after.logFrames, 0);
}

TEST_F(StoreFileTest, ALockHeldElsewhereFailsAfterTheBusyLimit) {
  SqliteConnection holder(file()), waiter(file());
  holder.exec("PRAGMA journal_mode=WAL");
  holder.exec("CREATE TABLE t(v INTEGER)");
  holder.exec("BEGIN IMMEDIATE");
  waiter.setBusyLimit(std::chrono::milliseconds(0));
  EXPECT_THROW(waiter.exec("BEGIN IMMEDIATE"), StoreError);
  holder.exec("COMMIT");
  waiter.exec("BEGIN IMMEDIATE");
  waiter.exec("INSERT INTO t VALUES(1)");
  waiter.exec("COMMIT");
}

// Caches of what is made from many records rely on these counts: each write of an object
// counts for the object and for every set of objects it enters or leaves through a pointer,
// and a transaction knows exactly which commits it sees.
TEST_F(StoreFileTest, CommitsCountWhatTheyChangeAndTransactionsKnowWhatTheySee) {
  SqliteStore store(file());
  auto pointer = [](const std::string& id) {
    return Value{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", id}};
  };
  auto match = [&](const std::string& player) {
    return Value{{"objectId", "m1"},
                 {"createdAt", "2026-01-01T00:00:00.000Z"},
                 {"updatedAt", "2026-01-01T00:00:00.000Z"},
                 {"player1", pointer(player)}};
  };
  const ChangeKey theMatch = objectChangeKey("Match", "m1");
  const ChangeKey annsMatches = pointersChangeKey("Match", "player1", "_User", "ann");
  const ChangeKey bobsMatches = pointersChangeKey("Match", "player1", "_User", "bob");
  const ChangeKey other = objectChangeKey("Match", "m2");
  auto lastChanges = [&] {
    auto tx = store.begin(TxMode::Read);
    return std::vector<std::uint64_t>{*tx->seenCommit(), tx->lastChange(theMatch), tx->lastChange(annsMatches),
                                      tx->lastChange(bobsMatches), tx->lastChange(other)};
  };
  using Counts = std::vector<std::uint64_t>;
  EXPECT_EQ(lastChanges(), (Counts{0, 0, 0, 0, 0}));

  struct Step {
    const char* what;
    std::function<void(StoreTransaction&)> write;
    bool commit;
    Counts after;  // seen commit, then the last change of each key
  };
  const std::vector<Step> steps = {
      {"insert", [&](StoreTransaction& tx) { tx.insertObject("Match", match("ann")); }, true, {1, 1, 1, 0, 0}},
      {"rewrite with the same pointer",
       [&](StoreTransaction& tx) { tx.replaceObject("Match", match("ann")); },
       true,
       {2, 2, 2, 0, 0}},
      {"pointer moves to another set",
       [&](StoreTransaction& tx) { tx.replaceObject("Match", match("bob")); },
       true,
       {3, 3, 3, 3, 0}},
      {"rolled back", [&](StoreTransaction& tx) { tx.replaceObject("Match", match("ann")); }, false, {3, 3, 3, 3, 0}},
      {"a session only",
       [&](StoreTransaction& tx) { tx.addSession("d", "ann", "2026-01-01T00:00:00.000Z"); },
       true,
       {3, 3, 3, 3, 0}},
      {"delete", [&](StoreTransaction& tx) { EXPECT_TRUE(tx.deleteObject("Match", "m1")); }, true, {4, 4, 3, 4, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    {
      auto tx = store.begin(TxMode::Write);
      step.write(*tx);
      if (step.commit) tx->commit();
    }
    EXPECT_EQ(lastChanges(), step.after);
  }

  // A reader that began before a commit does not see it, and knows it.
  auto before = store.begin(TxMode::Read);
  {
    auto tx = store.begin(TxMode::Write);
    tx->insertObject("Match", match("ann"));
    tx->commit();
  }
  EXPECT_EQ(*before->seenCommit(), 4u);
  EXPECT_FALSE(before->getObject("Match", "m1"));
  EXPECT_EQ(before->lastChange(theMatch), 5u);
  EXPECT_EQ(*store.begin(TxMode::Write)->seenCommit(), 5u);
}

// Readers and writers at once: whatever a reader's count says it sees, it sees.
TEST_F(StoreFileTest, AReadersSeenCommitMatchesWhatItReads) {
  SqliteStore store(file());
  constexpr int kWrites = 200;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= kWrites; ++i) {
      auto tx = store.begin(TxMode::Write);
      const std::string stamp = "2026-01-01T00:00:00.000Z";
      Value counter{{"objectId", "c"}, {"createdAt", stamp}, {"updatedAt", stamp}, {"n", i}};
      if (i == 1)
        tx->insertObject("Counter", counter);
      else
        tx->replaceObject("Counter", counter);
      tx->commit();
    }
    done = true;
  });
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      while (!done) {
        auto tx = store.begin(TxMode::Read);
        const std::uint64_t seen = *tx->seenCommit();
        const std::optional<Value> counter = tx->getObject("Counter", "c");
        const std::int64_t n = counter ? counter->value("n", std::int64_t{0}) : 0;
        if (static_cast<std::uint64_t>(n) != seen) ++mismatches;
      }
    });
  writer.join();
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace backend
