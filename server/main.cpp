#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "catalogue/catalogue.hpp"
#include "game/catalogue_seed.hpp"
#include "game/expiry_sweeper.hpp"
#include "game/game_functions.hpp"
#include "http/server.hpp"
#include "store/open_store.hpp"
#include "util/clock.hpp"

namespace {

constexpr const char* kFilesPrefix = "/files";

struct SeedOptions {
  bool seedOnly = false;
  std::filesystem::path catalogueDir = backend::defaultCatalogueDataDir();
  std::string filesUrl;  // empty: http://HOST:PORT/files/
  std::string error;
};

// Takes the catalogue options out of the arguments; the rest are the server's settings.
SeedOptions takeSeedOptions(std::vector<std::string>& args) {
  SeedOptions options;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--seed") {
      options.seedOnly = true;
    } else if (a == "--catalogue" || a == "--files-url") {
      if (i + 1 >= args.size()) {
        options.error = a + " needs a value";
        break;
      }
      if (a == "--catalogue")
        options.catalogueDir = args[++i];
      else
        options.filesUrl = args[++i];
    } else {
      rest.push_back(a);
    }
  }
  if (!options.filesUrl.empty() && options.filesUrl.back() != '/') options.filesUrl += '/';
  args = rest;
  return options;
}

const char* const kSeedUsage =
    "  --seed             fill the store and the files folder with the catalogue, then exit\n"
    "  --catalogue DIR    the catalogue's category files (default: the source tree's)\n"
    "  --files-url URL    the files folder's address as clients reach it\n"
    "                     (default http://HOST:PORT/files/)\n";

// Rows, then media; the media step keeps what an earlier run made, so a seeded store is quick.
bool seed(backend::Store& store, const backend::Settings& settings, const SeedOptions& options, int port) {
  using namespace backend;
  CatalogueLoad load = loadCatalogue(options.catalogueDir);
  if (!load.catalogue) {
    for (const auto& line : load.errors) std::cerr << "vantrel-server: " << line << "\n";
    return false;
  }
  const std::string url =
      options.filesUrl.empty() ? game::filesAddress(settings.host, port, kFilesPrefix) : options.filesUrl;
  game::SeedReport report;
  try {
    report = game::seedCatalogue(store, *load.catalogue, settings.dataDir / "files", url);
  } catch (const StoreError& e) {
    std::cerr << "vantrel-server: " << e.what() << "\n";
    return false;
  }
  std::cout << "vantrel-server: catalogue of " << load.catalogue->categories().size() << " categories, "
            << report.playlistsWritten << " category and " << report.musicWritten << " song rows written, "
            << report.media.written << " media files made, " << report.media.skipped << " kept" << std::endl;
  if (!report.ok) std::cerr << "vantrel-server: " << report.error << "\n";
  return report.ok;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace backend;
  std::vector<std::string> args(argv + 1, argv + argc);
  const SeedOptions seedOptions = takeSeedOptions(args);
  if (!seedOptions.error.empty()) {
    std::cerr << "vantrel-server: " << seedOptions.error << "\n" << usageText() << kSeedUsage;
    return 2;
  }
  const SettingsOutcome outcome = loadSettings(args);
  if (outcome.help) {
    std::cout << usageText() << kSeedUsage;
    return 0;
  }
  if (!outcome.settings) {
    std::cerr << "vantrel-server: " << outcome.error << "\n" << usageText();
    return 2;
  }
  const Settings& settings = *outcome.settings;

  std::shared_ptr<Store> store;
  try {
    std::filesystem::create_directories(settings.dataDir);
    store = openStore(settings);
  } catch (const std::exception& e) {
    std::cerr << "vantrel-server: " << e.what() << "\n";
    return 1;
  }
  if (seedOptions.seedOnly) return seed(*store, settings, seedOptions, settings.port) ? 0 : 1;
  // Seeded before listening, so the first client finds the whole catalogue; a free port is
  // known only once bound.
  if (settings.port != 0 && !seed(*store, settings, seedOptions, settings.port)) return 1;

  // Blocked only now, so that a long first seeding can still be interrupted.
  // Signals are taken by one thread with sigwait, so the workers never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto clock = std::make_shared<RealClock>();
  Server server(settings, store, clock);
  game::addGameFunctions(server.functions());
  server.mountFiles(kFilesPrefix, settings.dataDir / "files");
  const int port = server.start();
  if (port < 0) {
    std::cerr << "vantrel-server: cannot listen on " << settings.host << ":" << settings.port << "\n";
    return 1;
  }
  if (settings.port == 0 && !seed(*store, settings, seedOptions, port)) {
    server.stop();
    server.wait();
    return 1;
  }
  game::ExpirySweeper sweeper(*store, *clock);
  sweeper.start();
  std::cout << "vantrel-server listening on http://" << settings.host << ":" << port << settings.mountPath << std::endl;

  std::thread signalWaiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  server.wait();
  sweeper.stop();
  // The server may also stop on its own; wake the waiter so that it can end.
  pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  return 0;
}
