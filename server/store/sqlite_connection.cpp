/*
 * Wraps one SQLite connection and its prepared statements, and throws StoreError when opening,
 * preparing, binding or stepping fails. Preparing looks up the exact SQL text in a cache; the
 * handle it returns binds parameters from left to right, steps through the rows and, on
 * destruction, resets a cached statement or finalises an uncached one. Handles refer to their
 * connection, so they must go before it does.
 */
#include "store/sqlite_connection.hpp"

#include "store/sqlite_query_compiler.hpp"
#include "store/store.hpp"

#include <mutex>
#include <thread>

namespace backend {
namespace {
constexpr size_t kMaxCachedStatements = 256;
}  // namespace

SqliteStatement::~SqliteStatement() {
  if (owned_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // The reset ends a read left unfinished, which would go on holding its lock, and makes the
  // statement bindable again; clearing drops the old values so that none reach the next user of
  // the same text.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

SqliteStatement& SqliteStatement::bind(const SqlValue& value) {
  const int index = next_++;
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(value))
    rc = sqlite3_bind_null(stmt_, index);
  else if (const auto* i = std::get_if<std::int64_t>(&value))
    rc = sqlite3_bind_int64(stmt_, index, *i);
  else if (const auto* d = std::get_if<double>(&value))
    rc = sqlite3_bind_double(stmt_, index, *d);
  else {
    const auto& s = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may be gone by the time the
    // statement steps.
    rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) connection_.fail("bind");
  return *this;
}

SqliteStatement& SqliteStatement::bindAll(const std::vector<SqlValue>& values) {
  for (const auto& value : values) bind(value);
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_.fail("step");
}

void SqliteStatement::run() {
  while (step()) {
  }
}

std::string SqliteStatement::text(int column) const {
  const auto* bytes = sqlite3_column_text(stmt_, column);
  if (!bytes) return {};
  // The length comes from SQLite, so text with NUL bytes inside is kept whole.
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

namespace {

// Memory statistics take one process-wide lock per allocation; the server reads none of them.
void configureSqlite() {
  static std::once_flag once;
  // sqlite3_config works only before SQLite is initialised, and for the whole process, so this
  // runs once, ahead of the first open.
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
  });
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file) : busyLimit_(kDefaultBusyLimit) {
  configureSqlite();
  const int rc = sqlite3_open_v2(file.string().c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can return a handle even when opening fails; its message is copied before closing
    // frees it. The destructor does not run after a throw here.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open the store: " + message);
  }
  sqlite3_busy_handler(db_, &SqliteConnection::onBusy, this);
  registerQueryFunctions(db_);
  exec("PRAGMA synchronous=NORMAL");
  exec("PRAGMA cache_size=-16000");
  // Checkpoints run on the store's own thread, never inside a request's commit.
  exec("PRAGMA wal_autocheckpoint=0");
}

SqliteConnection::~SqliteConnection() {
  // sqlite3_close refuses to close while statements are left.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

// SQLite's own busy timeout sleeps up to 100 ms between tries; locks here are held for
// milliseconds, so the waits are short and grow slowly.
int SqliteConnection::onBusy(void* self, int attempt) {
  auto& connection = *static_cast<SqliteConnection*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) connection.busySince_ = now;
  if (now - connection.busySince_ >= connection.busyLimit_) return 0;
  // The first 20 tries wait 50 µs each (1 ms in all), the next 80 wait 250 µs (20 ms), and later
  // ones 1 ms, until the limit makes the handler return 0 and the statement fails.
  std::this_thread::sleep_for(std::chrono::microseconds(attempt < 20 ? 50 : attempt < 100 ? 250 : 1000));
  return 1;
}

SqliteConnection::CheckpointResult SqliteConnection::checkpoint(int mode) {
  int logFrames = 0, copiedFrames = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, &logFrames, &copiedFrames);
  if (rc == SQLITE_BUSY) return {false, logFrames};
  if (rc != SQLITE_OK) fail("checkpoint");
  return {logFrames == copiedFrames, logFrames};
}

void SqliteConnection::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError("store: " + text);
  }
}

SqliteStatement SqliteConnection::prepare(const std::string& sql) {
  if (auto it = cache_.find(sql); it != cache_.end()) return SqliteStatement(*this, it->second, false);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) fail("prepare");
  // Query shapes vary with the client's where; past the cap they are prepared each time.
  if (cache_.size() >= kMaxCachedStatements) return SqliteStatement(*this, stmt, true);
  cache_.emplace(sql, stmt);
  return SqliteStatement(*this, stmt, false);
}

void SqliteConnection::fail(const std::string& what) const {
  // SQLite keeps only the latest error of a connection, so this must come right after the failed
  // call.
  throw StoreError("store " + what + ": " + sqlite3_errmsg(db_));
}

}  // namespace backend
