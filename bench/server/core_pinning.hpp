#pragma once

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <thread>

// "--server-cores K": the server's threads stay on the first K cores and the load
// generator's clients on the others, so the clients do not compete with what is
// measured. Threads inherit the mask of the thread that starts them.
class CorePinning {
 public:
  // Call on the main thread before the server starts; false when K does not fit.
  bool pinServer(int serverCores) {
    cores_ = static_cast<int>(std::thread::hardware_concurrency());
    if (serverCores <= 0 || serverCores >= cores_) return serverCores <= 0;
    if (!pin(0, serverCores)) return false;
    serverCores_ = serverCores;
    std::printf("server on cores 0-%d, clients on cores %d-%d\n", serverCores - 1, serverCores, cores_ - 1);
    return true;
  }
  // Call first thing on each client thread.
  void pinClient() const {
    if (serverCores_ > 0) pin(serverCores_, cores_);
  }

 private:
  static bool pin(int first, int end) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = first; c < end; ++c) CPU_SET(c, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
  }

  int cores_ = 0;
  int serverCores_ = 0;
};
