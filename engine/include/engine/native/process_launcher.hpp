#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace engine {

// Starts helper programs (the desktop's URL opener) without a shell: the
// arguments go to the program exactly as given. Finished children are
// collected by reap(), never waited for.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // argv[0] is looked up in PATH. False when it cannot start.
  virtual bool launch(const std::vector<std::string>& argv);
  // Collects children that have ended; returns how many still run.
  virtual std::size_t reap();

 private:
  std::vector<pid_t> children_;
};

}  // namespace engine
