#pragma once

// The store of a load run, and the second server process of a run over a shared database.
//   --postgresql URL   run on PostgreSQL: URL is a cluster ("postgresql://postgres@127.0.0.1:PORT/")
//                      in which the run makes a database of its own and drops it at the end
//                      (tests/server/postgresql/pg_cluster.sh starts one)
//   --servers 2        a second server process on that database; the load generator's
//                      connections go to the two in turn
// A run passes its own arguments on; the second process is the same program started with
// "--serve", which serves the game until its standard input closes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_functions.hpp"
#include "http/server.hpp"
#include "store/pg_connection.hpp"
#include "store/pg_store.hpp"
#include "store/sqlite_store.hpp"
#include "util/clock.hpp"

extern char** environ;

namespace bench {

using namespace backend;

// Connections of one server process to the database: about two per core of the machine.
constexpr int kConnections = 32;

struct StoreOptions {
  std::string cluster;
  int servers = 1;

  // Takes the options it knows out of argv; true when it did.
  bool take(const std::string& key, const std::string& value) {
    if (key == "--postgresql")
      cluster = value;
    else if (key == "--servers")
      servers = std::max(1, std::stoi(value));
    else
      return false;
    return true;
  }
  std::string name() const {
    if (cluster.empty()) return "one process on SQLite";
    return servers == 1 ? "one process on PostgreSQL" : std::to_string(servers) + " processes on one PostgreSQL";
  }
};

// The run's store: an SQLite file in `dir`, or a new database in the cluster.
class BenchStore {
 public:
  BenchStore(const StoreOptions& options, const std::filesystem::path& dir) : cluster_(options.cluster) {
    if (cluster_.empty()) {
      store_ = std::make_shared<SqliteStore>(dir / "vantrel.sqlite");
      return;
    }
    name_ = "vantrel_bench_" + std::to_string(::getpid());
    PgConnection admin(cluster_ + "postgres");
    admin.exec("DROP DATABASE IF EXISTS " + name_);
    admin.exec("CREATE DATABASE " + name_ + " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
    url_ = cluster_ + name_;
    store_ = std::make_shared<PgStore>(url_, kConnections);
  }
  ~BenchStore() {
    store_.reset();
    if (name_.empty()) return;
    try {
      PgConnection(cluster_ + "postgres").exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const StoreError&) {
    }
  }
  std::shared_ptr<Store> store() const { return store_; }
  const std::string& url() const { return url_; }

 private:
  std::string cluster_, name_, url_;
  std::shared_ptr<Store> store_;
};

// Another server process over the same database, the game's functions registered, on the
// clock time given (a fixed clock), or on the real clock (0).
class ServerProcess {
 public:
  ServerProcess(const char* program, const std::string& url, std::int64_t clockMs, PasswordCost cost, int workers) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::string clock = std::to_string(clockMs), hashing = cost == PasswordCost::Fast ? "fast" : "interactive",
                      threads = std::to_string(workers);
    std::vector<const char*> args = {program,         "--serve",       url.c_str(), clock.c_str(),
                                     hashing.c_str(), threads.c_str(), nullptr};
    const int spawned = posix_spawn(&pid_, program, &actions, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    stdin_ = toChild[1];
    if (spawned != 0) {
      pid_ = 0;
      ::close(fromChild[0]);
      return;
    }
    std::FILE* out = ::fdopen(fromChild[0], "r");
    if (!out || std::fscanf(out, "port %d", &port_) != 1) port_ = -1;
    if (out) std::fclose(out);
  }
  ~ServerProcess() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int port_ = -1;
};

// The second server's main: "--serve URL CLOCK_MS HASHING WORKERS". True when asked to serve.
inline bool serveIfAsked(int argc, char** argv, int& status) {
  if (argc != 6 || std::strcmp(argv[1], "--serve") != 0) return false;
  Settings settings;
  settings.port = 0;
  settings.dataDir = std::filesystem::temp_directory_path() / ("vantrel-bench-serve-" + std::to_string(::getpid()));
  settings.passwordCost = std::strcmp(argv[4], "fast") == 0 ? PasswordCost::Fast : PasswordCost::Interactive;
  settings.workers = std::stoi(argv[5]);
  const std::int64_t clockMs = std::stoll(argv[3]);
  std::shared_ptr<Clock> clock;
  if (clockMs > 0)
    clock = std::make_shared<FixedClock>(clockMs);
  else
    clock = std::make_shared<RealClock>();
  auto store = std::make_shared<PgStore>(argv[2], kConnections);
  Server server(settings, store, clock);
  game::addGameFunctions(server.functions());
  const int port = server.start();
  std::printf("port %d\n", port);
  std::fflush(stdout);
  if (port > 0) {
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
  }
  server.stop();
  server.wait();
  std::filesystem::remove_all(settings.dataDir);
  status = port > 0 ? 0 : 1;
  return true;
}

// The ports the load generator's connections go to in turn: this process's server, then
// the others'.
inline int portFor(const std::vector<int>& ports, int connection) {
  return ports[static_cast<std::size_t>(connection) % ports.size()];
}

}  // namespace bench
