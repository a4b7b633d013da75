/*
 * Runs chains of asynchronous stages. Each stage pairs an executor with a resolver state; success
 * and fail attach a new stage to that state, and settle launches the stage attached for a result
 * with the values it brought. The launched executor receives its own resolver, and ending that
 * carries the chain on. Stages attached later take over the loop of the stage they are attached
 * to.
 */
#include "core/promise.hpp"

#include "engine/core/loop.hpp"

namespace vantrel {

namespace detail {

// Stages point forward only (resolver -> next stages), so a finished chain is
// freed as soon as the work holding its first resolver lets go.
struct DeferredState {
  std::shared_ptr<PromiseState> onSuccess;
  std::shared_ptr<PromiseState> onFail;
  int waitingSuccess = 0;
  int waitingFail = 0;
  // Borrowed: the loop must outlive any resolver that may still end without an attached stage.
  engine::Loop* loop = nullptr;
};

struct PromiseState {
  std::shared_ptr<DeferredState> deferred;
  Executor toExecute;
};

}  // namespace detail

namespace {

constexpr int kMaxRetries = 3;
constexpr double kRetryDelayMs = 1;

std::shared_ptr<detail::PromiseState> makeStage(engine::Loop& loop, Executor executor) {
  auto stage = std::make_shared<detail::PromiseState>();
  stage->deferred = std::make_shared<detail::DeferredState>();
  stage->deferred->loop = &loop;
  stage->toExecute = std::move(executor);
  return stage;
}

void launchStage(const std::shared_ptr<detail::PromiseState>& stage, const Values& values);

void settle(const std::shared_ptr<detail::DeferredState>& state, bool succeeded, Values values) {
  // Held here: the stage may replace the attachment while it runs.
  const auto stage = succeeded ? state->onSuccess : state->onFail;
  if (stage) {
    launchStage(stage, values);
    return;
  }
  int& waiting = succeeded ? state->waitingSuccess : state->waitingFail;
  // The first stage may end inside its constructor, before the caller can attach anything, and the
  // retries bridge that gap. The count goes 1, 2, 3 on the first three misses, and a fourth miss
  // drops the values. Results in the same direction share the count.
  if (waiting >= kMaxRetries) return;
  ++waiting;
  // The timer holds the state itself, so the result survives even when the Promise and Deferred
  // handles are gone.
  state->loop->performWithDelay(kRetryDelayMs, [state, succeeded, values = std::move(values)]() mutable {
    settle(state, succeeded, std::move(values));
  });
}

void launchStage(const std::shared_ptr<detail::PromiseState>& stage, const Values& values) {
  // Without an executor nobody ends this stage's resolver from here, so the chain stops at it.
  if (!stage->toExecute) return;
  // A copy, so that the executor survives a stage that re-attaches itself.
  const Executor executor = stage->toExecute;
  executor(Deferred(stage->deferred), values);
}

}  // namespace

void Deferred::successWith(Values values) const { settle(state_, true, std::move(values)); }

void Deferred::failWith(Values values) const { settle(state_, false, std::move(values)); }

int Deferred::waitingSuccess() const { return state_->waitingSuccess; }

int Deferred::waitingFail() const { return state_->waitingFail; }

Promise::Promise(engine::Loop& loop, Executor executor, bool deferLaunch)
    : state_(makeStage(loop, std::move(executor))) {
  if (!deferLaunch) launch();
}

void Promise::launch(const Values& values) const { launchStage(state_, values); }

Promise Promise::and_then(Executor onSuccess, Executor onFail) const {
  // The handle of the failure stage is dropped, but the resolver state keeps the stage alive. A
  // chain built on the returned promise follows the success side; to go on after a failure, call
  // fail directly and keep its result.
  fail(std::move(onFail));
  return success(std::move(onSuccess));
}

Promise Promise::success(Executor executor) const {
  // Launch is deferred because this executor must wait for the result of the stage before it.
  Promise next(*state_->deferred->loop, std::move(executor), true);
  state_->deferred->onSuccess = next.state_;
  return next;
}

Promise Promise::fail(Executor executor) const {
  Promise next(*state_->deferred->loop, std::move(executor), true);
  state_->deferred->onFail = next.state_;
  return next;
}

Deferred Promise::deferred() const { return Deferred(state_->deferred); }

}  // namespace vantrel
