#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "core/value.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

// Where warnings, errors and critical lines are forwarded (the analytics service).
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void reportError(const std::string& message, const std::string& severity, const std::string& area) = 0;
};

// The program's logger: one line per call, filtered by build, padded, coloured in
// the simulator; warnings and worse forwarded to the reporter, at most 10 events in
// each fixed minute from start. Reads config at every call.
class Log {
 public:
  using Sink = std::function<void(const std::string& text)>;
  static constexpr int kMaxReportsPerWindow = 10;
  static constexpr double kWindowMs = 60000;

  // Prints to stdout unless a sink is given.
  Log(const Value& config, engine::Loop& loop, Sink sink = {});
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // depth: caller locations to append; below 0 means level - 1. The direct caller
  // comes with its file and line; the frames above it with their function names only.
  void write(std::string_view tag, std::string_view message, int level = 1, int depth = -1,
             std::source_location where = std::source_location::current());

  // Raw console text (debug dumps), with secrets masked like log lines.
  void print(const std::string& text);

  // The config it filters by (debug, platform), for helpers that print through it.
  const Value& config() const { return config_; }

  // Nothing is forwarded while no reporter is set.
  void setReporter(ErrorReporter* reporter) { reporter_ = reporter; }

 private:
  std::string masked(std::string text) const;

  const Value& config_;
  engine::Loop& loop_;
  Sink sink_;
  ErrorReporter* reporter_ = nullptr;
  int sentInWindow_ = 0;
  engine::TimerId windowTimer_ = 0;
};

}  // namespace vantrel
