#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace backend {

struct ProgramRun {
  bool ok = false;
  std::string error;  // why it failed: not started, killed, or its exit status
};

// A program that was started and has not been waited for yet.
struct RunningProgram {
  pid_t pid = -1;
  std::string name;
};

// Starts a program found on PATH with an argument vector (no shell), its input and
// output tied to /dev/null. Nothing, with `error` set, when it cannot be started.
std::optional<RunningProgram> startProgram(const std::vector<std::string>& argv, std::string& error);

// Waits for a started program; success means exit status 0.
ProgramRun finishProgram(const RunningProgram& program);

// Both at once.
ProgramRun runProgram(const std::vector<std::string>& argv);

}  // namespace backend
