#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "store/change_versions.hpp"
#include "store/sqlite_connection.hpp"
#include "store/sqlite_query_compiler.hpp"
#include "store/store.hpp"

namespace backend {

// The default store: one SQLite file in WAL mode, a pool of connections shared by the workers.
class SqliteStore : public Store {
 public:
  // Opens (or creates) the file and its tables; throws StoreError when it cannot.
  explicit SqliteStore(std::filesystem::path file);
  ~SqliteStore() override;
  std::unique_ptr<StoreTransaction> begin(TxMode mode) override;
  // Makes a partial expression index per field (kept in the file); throws StoreError for a
  // name that cannot be one.
  void addFieldIndexes(const std::vector<FieldIndex>& indexes) override;
  const IndexedFields& indexedFields(const std::string& className) const;
  // SQLite's plan for a query (or its count), a line per step: to check that it reads indexes.
  std::string queryPlan(const std::string& className, const Query& query, bool count = false);
  // Group commit: concurrent log-ins share one transaction.
  void createSession(const std::string& tokenDigest, const std::string& userId, const std::string& createdAt) override;

  std::unique_ptr<SqliteConnection> acquire();
  void release(std::unique_ptr<SqliteConnection> connection);
  // Writers of this process queue here rather than in SQLite's sleeping busy handler.
  std::mutex& writeMutex() { return writeMutex_; }
  // Every write of an object goes through this process's transactions, which count them here.
  ChangeVersions& versions() { return versions_; }

 private:
  std::filesystem::path file_;
  std::map<std::string, IndexedFields> indexed_;  // by class
  std::mutex mutex_;
  std::mutex writeMutex_;
  ChangeVersions versions_;
  // A log-in's session waiting to be written by whichever caller writes the queue.
  struct PendingSession {
    std::string digest, userId, createdAt;
    bool done = false;
    bool saved = false;
    std::condition_variable wake;  // on batchMutex_
  };
  // Writes the sessions in one transaction; true once committed.
  bool writeSessions(std::span<const std::shared_ptr<PendingSession>> sessions);
  std::mutex batchMutex_;
  std::vector<std::shared_ptr<PendingSession>> pending_;
  bool batchRunning_ = false;

  // Copies the write-ahead log back into the database file now and then.
  void checkpointLoop();
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  std::thread checkpointer_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
};

}  // namespace backend
