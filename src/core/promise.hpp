#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/value.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

// The values one stage hands to the next.
using Values = std::vector<Value>;

class Deferred;
class Promise;

// A stage's function: its own resolver first, then the values the stage before
// it ended with. It starts its work and later ends the resolver with success or fail.
using Executor = std::function<void(Deferred deferred, const Values& values)>;

namespace detail {
struct PromiseState;
struct DeferredState;
}  // namespace detail

// The resolver of one stage (a cheap shared handle: copies end the same stage).
//
// Timing: a result finds its attached stage and runs it at once, inside the call.
// A result that finds no stage is tried again from a 1 ms timer, at most three
// times per direction over the resolver's whole life, then dropped silently.
// Ending it twice runs the stage twice; there is no guard.
class Deferred {
 public:
  template <class... Args>
  requires(!(std::is_same_v<std::decay_t<Args>, Values> || ...)) void success(Args&&... args) const {
    successWith(Values{Value(std::forward<Args>(args))...});
  }
  template <class... Args>
  requires(!(std::is_same_v<std::decay_t<Args>, Values> || ...)) void fail(Args&&... args) const {
    failWith(Values{Value(std::forward<Args>(args))...});
  }
  // The same with the values as one list (to pass on what a stage received).
  void successWith(Values values) const;
  void failWith(Values values) const;

  // Retries spent on results that found no stage (never reset).
  int waitingSuccess() const;
  int waitingFail() const;

  // Made by the stages themselves.
  explicit Deferred(std::shared_ptr<detail::DeferredState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<detail::DeferredState> state_;
};

// One stage of a chain (a cheap shared handle). The first stage runs its
// executor during construction. Failures do not travel along a chain: each
// and_then's onFail hears only failures of the promise it is called on.
class Promise {
 public:
  // Makes a first stage on the loop that retries unattached results; unless
  // deferLaunch, runs the executor at once with the new resolver.
  Promise(engine::Loop& loop, Executor executor, bool deferLaunch = false);

  // Runs the executor with (its resolver, values); a stage without one does nothing.
  void launch(const Values& values = {}) const;

  // Attaches onFail as the failure stage, then onSuccess as the success stage,
  // and returns the success stage. Either may be empty: it still makes a stage
  // that does nothing.
  Promise and_then(Executor onSuccess, Executor onFail = {}) const;
  // Attaches a new stage for success (or failure), replacing any attached before.
  Promise success(Executor executor) const;
  Promise fail(Executor executor) const;

  Deferred deferred() const;

 private:
  explicit Promise(std::shared_ptr<detail::PromiseState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::PromiseState> state_;
};

}  // namespace vantrel
