#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

class Game;

// The set-up of a round before its countdown, one step after the other: the
// category registered with the backend (when one was just chosen), the round
// reloaded with its questions, the five previews fetched one at a time (questions
// already answered here are skipped), then the hand-over no sooner than
// kMinimumMs after the start. The first failure ends it.
class RoundSetUp : public std::enable_shared_from_this<RoundSetUp> {
 public:
  static constexpr int kQuestions = 5;
  static constexpr double kMinimumMs = 3000;
  static constexpr double kSettleMs = 800;  // after the last step, before the hand-over check

  // Where the chain stopped: the choice leaves the round with the chosen category,
  // a later step leaves it as the backend has it.
  enum class Stage { Choice, Later };

  using Answer = std::function<void(bool isError, const Value& data)>;
  struct Context {
    engine::Loop& loop;
    std::shared_ptr<Game> game;
    std::optional<std::string> playlistId;
    std::function<void(const std::string& request, const Value& payload, Answer answer)> request;
    std::function<void()> save;
    bool fakeContent = false;
    double startMs = 0;  // loop time the screen's header was built
    std::function<void(int note)> noteLit;
    std::function<void()> ready;
    std::function<void(Stage stage, const Value& error)> failed;
  };

  static std::shared_ptr<RoundSetUp> start(Context context);

  // The download step under way, 1 to 6 (6 once all five have run).
  int step() const { return step_; }

  // The error record shown for a failed preview: a missing question, the network,
  // or anything else (a time-out, a question without a preview address).
  static Value downloadError(const Value& reason);

 private:
  explicit RoundSetUp(Context context) : context_(std::move(context)) {}
  void run();
  void choose(Deferred deferred);
  void reload(Deferred deferred);
  void testContent(Deferred deferred);
  void download(Deferred deferred);
  void readyCheck();
  Executor failure(Stage stage);
  template <class F>
  Executor stage(F member);

  Context context_;
  int step_ = 1;
};

}  // namespace vantrel
