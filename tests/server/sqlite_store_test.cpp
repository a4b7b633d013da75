#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "sqlite_connection.h"
#include "sqlite_store.h"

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
  constexpr int THREADS = 16, PER_THREAD = 25;
  SqliteStore store(file());
  store.createSession("taken", "u-first", "2026-01-01T00:00:00.000Z");
  std::atomic<int> refused{0}, otherFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < PER_THREAD; ++i) {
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
  EXPECT_EQ(refused.load(), THREADS * PER_THREAD / 5);

  auto tx = store.begin(TxMode::Read);
  EXPECT_EQ(tx->sessionUser("taken"), "u-first");
  for (int t = 0; t < THREADS; ++t)
    for (int i = 0; i < PER_THREAD; ++i)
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

}  // namespace
}  // namespace backend
