#include "game/expiry_sweeper.hpp"

#include <algorithm>
#include <cstdio>

#include "game/game_rules.hpp"
#include "game/match_rules.hpp"
#include "util/iso_time.hpp"

namespace backend::game {

ExpirySweeper::ExpirySweeper(Store& store, const Clock& clock, std::chrono::milliseconds interval)
    : store_(store), clock_(clock), interval_(interval) {}

ExpirySweeper::~ExpirySweeper() { stop(); }

void ExpirySweeper::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void ExpirySweeper::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t ExpirySweeper::passes() const {
  std::lock_guard lock(mutex_);
  return passes_;
}

void ExpirySweeper::waitForPasses(std::uint64_t n) {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return passes_ >= n || stopping_; });
}

void ExpirySweeper::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    try {
      sweep();
    } catch (const std::exception& e) {
      // The next pass tries again; readers still expire what they find due.
      std::fprintf(stderr, "vantrel-server: expiry sweep failed: %s\n", e.what());
    }
    lock.lock();
    ++passes_;
    wake_.notify_all();
    wake_.wait_for(lock, interval_, [&] { return stopping_; });
  }
}

std::size_t ExpirySweeper::sweep() {
  std::lock_guard lock(sweepMutex_);
  const std::string cutoff = formatIsoTime(clock_.nowMs() - kMatchExpiredSeconds * 1000);
  // A clock set back: what was looked at may have been saved after, so look at all again.
  if (sweptUpTo_ && cutoff < *sweptUpTo_) sweptUpTo_.reset();
  std::size_t expired = 0;
  while (sweepPage(cutoff, expired)) {
  }
  return expired;
}

bool ExpirySweeper::sweepPage(const std::string& cutoff, std::size_t& expired) {
  Query query;
  query.where.children.push_back(Condition::match("updatedAt", Op::Lte, cutoff));
  if (sweptUpTo_) query.where.children.push_back(Condition::match("updatedAt", Op::Gte, *sweptUpTo_));
  query.order = {{"updatedAt", false}};
  query.limit = kPage;
  // Most passes find nothing due: they look first without queueing for the write lock.
  std::vector<Value> page = store_.begin(TxMode::Read)->findObjects("Match", query);
  const std::int64_t now = clock_.nowMs();
  if (std::any_of(page.begin(), page.end(), [&](const Value& m) { return matchExpiryDue(m, now); })) {
    auto tx = store_.begin(TxMode::Write);
    GameCall g{*tx, now, formatIsoTime(now)};
    // Again under the lock: a player may have moved since.
    page = tx->findObjects("Match", query);
    for (const Value& m : page) {
      if (!matchExpiryDue(m, now)) continue;
      MatchState state{m, loadRounds(g, m)};
      if (expireIfDue(g, state)) ++expired;
    }
    tx->commit();
  }
  const std::string last = page.empty() ? cutoff : page.back().value("updatedAt", cutoff);
  const bool full = static_cast<int>(page.size()) == kPage;
  // A full page goes on from its last time (those of that very time are looked at again).
  // A page all of one time cannot move on; readers expire whatever it leaves.
  if (!full || (sweptUpTo_ && *sweptUpTo_ == last)) {
    sweptUpTo_ = cutoff;
    return false;
  }
  sweptUpTo_ = last;
  return true;
}

}  // namespace backend::game
