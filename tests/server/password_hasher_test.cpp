#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "auth/password_hasher.hpp"
#include "util/fair_slots.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

TEST(PasswordHasher, BothCostsHashSaltedAndVerify) {
  for (const PasswordCost cost : {PasswordCost::Fast, PasswordCost::Interactive}) {
    PasswordHasher hasher(cost);
    const auto first = hasher.hash("correct horse");
    const auto second = hasher.hash("correct horse");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rfind("$argon2id$", 0), 0u);
    EXPECT_NE(*first, *second);  // salted
    EXPECT_EQ(first->find("correct horse"), std::string::npos);
    EXPECT_TRUE(hasher.verify(*first, "correct horse"));
    EXPECT_FALSE(hasher.verify(*first, "correct horse "));
    EXPECT_FALSE(hasher.verify("not a hash", "correct horse"));
  }
  // A hash keeps its own parameters: a server with another cost still verifies it.
  const auto fast = PasswordHasher(PasswordCost::Fast).hash("pw");
  EXPECT_TRUE(PasswordHasher(PasswordCost::Interactive).verify(*fast, "pw"));
}

// As many interactive hashes at once as the process has cores, within the memory bound (64 MiB
// each): one core must not run eight.
TEST(PasswordHasher, HashesAtOnceFollowTheUsableCoresAndTheMemoryBound) {
  struct Case {
    PasswordCost cost;
    int cores;
    std::size_t memory;
    int slots;
  };
  const Case cases[] = {
      {PasswordCost::Interactive, 1, 192u << 20, 1},  {PasswordCost::Interactive, 2, 192u << 20, 2},
      {PasswordCost::Interactive, 16, 192u << 20, 3}, {PasswordCost::Interactive, 16, 1u << 30, 8},
      {PasswordCost::Interactive, 4, 32u << 20, 1},   {PasswordCost::Fast, 1, 192u << 20, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hashingSlots(c.cost, c.cores, c.memory), c.slots) << c.cores << " cores, " << (c.memory >> 20) << " MiB";
  // The process's own cores, not the machine's.
  cpu_set_t mine, one;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  int first = 0;
  while (!CPU_ISSET(first, &mine)) ++first;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  std::thread pinned([&] {
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usableCores(), 1);
    EXPECT_EQ(PasswordHasher(PasswordCost::Interactive).slots(), 1);
  });
  pinned.join();
}

// Waiters get the slot in the order they came; one cancelled while waiting never takes it.
TEST(FairSlots, ServeFirstComeFirstServedAndSkipTheCancelled) {
  FairSlots slots(1);
  ASSERT_TRUE(slots.acquire());
  std::mutex orderMutex;
  std::vector<int> order;
  std::atomic<bool> cancelled{false};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 6; ++i) {
    waiters.emplace_back([&, i] {
      const bool held = slots.acquire(i == 2 ? &cancelled : nullptr);
      std::lock_guard lock(orderMutex);
      order.push_back(held ? i : -i);
      if (held) slots.release();
    });
    // The next one comes only once this one waits.
    while (slots.waiting() < i + 1) std::this_thread::yield();
  }
  cancelled = true;
  while (slots.waiting() > 5) std::this_thread::yield();
  slots.release();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(order, (std::vector<int>{-2, 0, 1, 3, 4, 5}));
  // The slot is free again, once.
  EXPECT_TRUE(slots.acquire());
  std::atomic<bool> gone{true};
  EXPECT_FALSE(slots.acquire(&gone));
}

// A hash asked for by a client that has gone is not made, queued or not.
TEST(PasswordHasher, SkipsTheCallerWhoseClientHasGone) {
  PasswordHasher hasher(PasswordCost::Fast);
  const auto hash = hasher.hash("pw");
  ASSERT_TRUE(hash);
  std::atomic<bool> gone{false};
  EXPECT_TRUE(hasher.verify(*hash, "pw", &gone));
  gone = true;
  EXPECT_FALSE(hasher.verify(*hash, "pw", &gone));
  EXPECT_FALSE(hasher.hash("pw", &gone));
}

TEST(Tokens, AreRandomAndStoredOnlyAsDigests) {
  const std::string a = newSessionToken(), b = newSessionToken();
  EXPECT_NE(a, b);
  EXPECT_EQ(tokenDigest(a), tokenDigest(a));
  EXPECT_NE(tokenDigest(a), tokenDigest(b));
  EXPECT_EQ(tokenDigest(a).find(a.substr(2)), std::string::npos);
  EXPECT_TRUE(secretsEqual("key", "key"));
  EXPECT_FALSE(secretsEqual("key", "kez"));
  EXPECT_FALSE(secretsEqual("key", "key2"));
  EXPECT_EQ(newObjectId().size(), 10u);
}

}  // namespace
}  // namespace backend
