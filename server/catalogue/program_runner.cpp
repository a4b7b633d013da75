/*
 * Runs outside programs without a shell, split into a start and a wait so that callers can overlap
 * several. startProgram() spawns the child with its standard streams on /dev/null; finishProgram()
 * reaps it and turns its wait status into success or an error text.
 */
#include "catalogue/program_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace backend {

namespace {

// Frees the spawn attributes however the run ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  bool ready = false;
  // `ready` records whether there is anything to destroy, as destroying uninitialised actions is
  // undefined.
  SpawnSetup() { ready = posix_spawn_file_actions_init(&actions) == 0; }
  ~SpawnSetup() {
    if (ready) posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

std::optional<RunningProgram> startProgram(const std::vector<std::string>& argv, std::string& error) {
  if (argv.empty() || argv[0].empty()) {
    error = "no program given";
    return std::nullopt;
  }
  const std::string& name = argv[0];
  SpawnSetup setup;
  // These opens take place in the child, on descriptors 0, 1 and 2; the caller's own streams stay
  // as they are.
  if (!setup.ready || posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0) != 0) {
    error = "cannot prepare to start " + name;
    return std::nullopt;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow the strings of `argv`, which outlive the spawn call; the list must end
  // with a null pointer.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  RunningProgram program;
  program.name = name;
  // The error number comes back as the return value, not in errno.
  int rc = posix_spawnp(&program.pid, name.c_str(), &setup.actions, nullptr, args.data(), environ);
  if (rc != 0) {
    error = "cannot start " + name + ": " + std::strerror(rc);
    return std::nullopt;
  }
  return program;
}

// Call it once per started program: a successful wait reaps the child, after which the system may
// reuse its pid.
ProgramRun finishProgram(const RunningProgram& program) {
  ProgramRun run;
  const std::string& name = program.name;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(program.pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    run.error = "lost track of " + name + ": " + std::strerror(errno);
    return run;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    run.ok = true;
  } else if (WIFEXITED(status)) {
    run.error = name + " exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    run.error = name + " was stopped by signal " + std::to_string(WTERMSIG(status));
  } else {
    run.error = name + " ended abnormally";
  }
  return run;
}

ProgramRun runProgram(const std::vector<std::string>& argv) {
  ProgramRun run;
  auto program = startProgram(argv, run.error);
  // `run.ok` is still false here and startProgram() has filled in the error.
  if (!program) return run;
  return finishProgram(*program);
}

}  // namespace backend
