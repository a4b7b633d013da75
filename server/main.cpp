#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <pthread.h>

#include "clock.h"
#include "server.h"
#include "sqlite_store.h"

int main(int argc, char** argv) {
  using namespace backend;
  const SettingsOutcome outcome = loadSettings(std::vector<std::string>(argv + 1, argv + argc));
  if (outcome.help) {
    std::cout << usageText();
    return 0;
  }
  if (!outcome.settings) {
    std::cerr << "vantrel-server: " << outcome.error << "\n" << usageText();
    return 2;
  }
  const Settings& settings = *outcome.settings;

  // Signals are taken by one thread with sigwait, so the workers never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::shared_ptr<Store> store;
  try {
    std::filesystem::create_directories(settings.dataDir);
    store = std::make_shared<SqliteStore>(settings.dataDir / "vantrel.sqlite");
  } catch (const std::exception& e) {
    std::cerr << "vantrel-server: " << e.what() << "\n";
    return 1;
  }
  Server server(settings, store, std::make_shared<RealClock>());
  const int port = server.start();
  if (port < 0) {
    std::cerr << "vantrel-server: cannot listen on " << settings.host << ":" << settings.port << "\n";
    return 1;
  }
  std::cout << "vantrel-server listening on http://" << settings.host << ":" << port << settings.mountPath << std::endl;

  std::thread signalWaiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  server.wait();
  // The server may also stop on its own; wake the waiter so that it can end.
  pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  return 0;
}
