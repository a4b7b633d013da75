#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/sql_fragment.hpp"

namespace backend {

class SqliteConnection;

// A cached prepared statement, reset when this handle goes away.
class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt, bool owned)
      : connection_(connection), stmt_(stmt), owned_(owned) {}
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  SqliteStatement& bind(const SqlValue& value);
  SqliteStatement& bindAll(const std::vector<SqlValue>& values);
  bool step();  // true while a row is ready
  void run();   // steps to the end
  std::string text(int column) const;
  std::int64_t integer(int column) const;
  bool isNull(int column) const;

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* stmt_;
  bool owned_;  // not cached: finalised here
  int next_ = 1;
};

class SqliteConnection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file);
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  void exec(const std::string& sql);
  SqliteStatement prepare(const std::string& sql);
  std::int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
  static constexpr std::chrono::milliseconds kDefaultBusyLimit{10000};
  // How long a statement waits for a lock held elsewhere before failing with SQLITE_BUSY.
  void setBusyLimit(std::chrono::milliseconds limit) { busyLimit_ = limit; }
  struct CheckpointResult {
    bool complete = false;  // every frame of the log is in the database file
    int logFrames = 0;      // frames in the log
  };
  // Checkpoints the write-ahead log in `mode` (an SQLITE_CHECKPOINT_ value); busy is not an error.
  CheckpointResult checkpoint(int mode);
  [[noreturn]] void fail(const std::string& what) const;

 private:
  static int onBusy(void* self, int attempt);

  sqlite3* db_ = nullptr;
  std::chrono::milliseconds busyLimit_;
  std::chrono::steady_clock::time_point busySince_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace backend
