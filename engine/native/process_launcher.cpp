/*
 * Starts child processes without waiting for them and keeps their ids until reap() finds them
 * finished.
 */
#include "engine/native/process_launcher.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace engine {

bool ProcessLauncher::launch(const std::vector<std::string>& argv) {
  // Collecting here too keeps finished children from piling up when launches follow one another.
  reap();
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp needs a null-ended array; the pointers refer to argv's strings, which outlive the
  // call.
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  children_.push_back(pid);
  return true;
}

std::size_t ProcessLauncher::reap() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t pid) {
                                   int status = 0;
                                   // With WNOHANG a result of 0 means still running, so only those
                                   // ids stay in the list.
                                   return ::waitpid(pid, &status, WNOHANG) != 0;  // ended, or not ours any more
                                 }),
                  children_.end());
  return children_.size();
}

}  // namespace engine
