#include "store/sqlite_store.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "store/query_parser.hpp"
#include "store/sqlite_query_compiler.hpp"

namespace backend {
namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS objects(
  rid INTEGER PRIMARY KEY,
  class_name TEXT NOT NULL,
  object_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  doc TEXT NOT NULL,
  UNIQUE(class_name, object_id));
CREATE INDEX IF NOT EXISTS objects_updated ON objects(class_name, updated_at);
DROP INDEX IF EXISTS users_username;
DROP INDEX IF EXISTS users_email;
CREATE UNIQUE INDEX IF NOT EXISTS users_username_json ON objects(doc -> '$.username')
  WHERE class_name = '_User';
CREATE UNIQUE INDEX IF NOT EXISTS users_email_json ON objects(doc -> '$.email')
  WHERE class_name = '_User';
CREATE TABLE IF NOT EXISTS pointers(
  object_rid INTEGER NOT NULL,
  class_name TEXT NOT NULL,
  field TEXT NOT NULL,
  target_class TEXT NOT NULL,
  target_id TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS pointers_target ON pointers(class_name, field, target_id, target_class);
CREATE INDEX IF NOT EXISTS pointers_object ON pointers(object_rid);
CREATE TABLE IF NOT EXISTS user_secrets(user_id TEXT PRIMARY KEY, password_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_links(
  provider TEXT NOT NULL, provider_id TEXT NOT NULL, user_id TEXT NOT NULL,
  PRIMARY KEY(provider, provider_id));
CREATE TABLE IF NOT EXISTS sessions(
  token_digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS password_resets(
  token_digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS password_resets_user ON password_resets(user_id);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
)sql";

constexpr auto kCheckpointPeriod = std::chrono::milliseconds(100);
// About 64 MB of log at 4 KB pages: each restart pauses writers briefly, so it stays rare.
constexpr int kRestartLogFrames = 16000;
constexpr auto kRestartWait = std::chrono::milliseconds(20);
constexpr int kMaxSessionRounds = 4;

// The bound class name is written "CAST(? AS TEXT)" so that the planner never compares it
// with the partial indexes' '_User': a plan made from a bound value is made again whenever
// the value is rebound, that is on every read.
const char* const kColumns = "SELECT o.object_id, o.created_at, o.updated_at, o.doc ";
const char* const kSelectColumns = "SELECT o.object_id, o.created_at, o.updated_at, o.doc FROM objects o ";

std::string fieldIndexName(const std::string& className, const std::string& field) {
  return "field_" + className + "_" + field;
}

// An indexed field constrained at the top of the condition (not inside an $or).
const std::string* constrainedField(const IndexedFields& indexed, const Condition& where) {
  if (where.kind == Condition::Kind::Leaf)
    return where.leaf.op != Op::In && indexed.count(where.leaf.field) ? &where.leaf.field : nullptr;
  if (where.kind != Condition::Kind::All) return nullptr;
  for (const Condition& child : where.children)
    if (const std::string* field = constrainedField(indexed, child)) return field;
  return nullptr;
}

// "FROM objects o", naming the field index that serves the query when there is one. Without
// statistics SQLite would rather read the whole class through the class's own index and sort it.
std::string fromOf(const std::string& className, const IndexedFields& indexed, const Condition& where,
                   const std::vector<OrderKey>& order) {
  std::string from = "FROM objects o ";
  if (indexed.empty() || compileDriver(className, where)) return from;
  const std::string* field = constrainedField(indexed, where);
  if (!order.empty() && indexed.count(order[0].field) && (!field || *field == order[0].field)) field = &order[0].field;
  if (field) from += "INDEXED BY \"" + fieldIndexName(className, *field) + "\" ";
  return from;
}

StoredText rowToText(const SqliteStatement& row) {
  return StoredText{row.text(0), row.text(1), row.text(2), row.text(3)};
}

Value rowToObject(const SqliteStatement& row) { return objectOf(rowToText(row)); }

// The document keeps only the fields; the three record keys live in columns.
std::string documentOf(const Value& object) {
  Value doc = object;
  doc.erase("objectId");
  doc.erase("createdAt");
  doc.erase("updatedAt");
  return dumpValue(doc);
}

std::vector<Value> objectsOf(const std::vector<StoredText>& texts) {
  std::vector<Value> objects;
  objects.reserve(texts.size());
  for (const StoredText& text : texts) objects.push_back(objectOf(text));
  return objects;
}

class SqliteTransaction : public StoreTransaction {
 public:
  SqliteTransaction(SqliteStore& store, std::unique_ptr<SqliteConnection> db, TxMode mode)
      : store_(store), db_(std::move(db)) {
    if (mode == TxMode::Write) {
      writeLock_ = std::unique_lock(store_.writeMutex());
      // Every commit holds the write lock: none can happen while this one holds it.
      db_->prepare("BEGIN IMMEDIATE").run();
      seenCommit_ = store_.versions().lastCommit();
      return;
    }
    std::shared_lock counting(store_.versions().commitLock());
    db_->prepare("BEGIN").run();
    // What a read transaction sees is fixed by its first read: made here, it sees exactly
    // the commits counted so far.
    db_->prepare("SELECT 1 FROM objects LIMIT 1").step();
    seenCommit_ = store_.versions().lastCommit();
  }

  ~SqliteTransaction() override {
    if (!done_) {
      try {
        db_->prepare("ROLLBACK").run();
      } catch (const StoreError&) {
        // A connection that cannot roll back is dropped rather than reused.
        return;
      }
    }
    store_.release(std::move(db_));
  }

  std::optional<Value> getObject(const std::string& className, const std::string& objectId) override {
    auto stmt = db_->prepare(std::string(kSelectColumns) + "WHERE o.class_name = CAST(? AS TEXT) AND o.object_id = ?");
    stmt.bind(className).bind(objectId);
    if (!stmt.step()) return std::nullopt;
    return rowToObject(stmt);
  }

  std::vector<Value> getObjects(const std::string& className, const std::vector<std::string>& objectIds) override {
    return objectsOf(getTexts(className, objectIds));
  }

  std::vector<Value> findObjects(const std::string& className, const Query& query) override {
    return objectsOf(findTexts(className, query));
  }

  std::vector<StoredText> findTexts(const std::string& className, const Query& query) override {
    const SqlFragment select = selectOf(className, query);
    auto stmt = db_->prepare(select.sql);
    stmt.bindAll(select.binds);
    std::vector<StoredText> texts;
    while (stmt.step()) texts.push_back(rowToText(stmt));
    return texts;
  }

  // What SQLite does for a query or its count: one line per step of its plan.
  std::string plan(const std::string& className, const Query& query, bool count) {
    SqlFragment statement = count ? countOf(className, query.where) : selectOf(className, query);
    auto stmt = db_->prepare("EXPLAIN QUERY PLAN " + statement.sql);
    stmt.bindAll(statement.binds);
    std::string lines;
    while (stmt.step()) lines += stmt.text(3) + "\n";
    return lines;
  }

  std::vector<StoredText> getTexts(const std::string& className, const std::vector<std::string>& objectIds) override {
    std::vector<StoredText> texts;
    if (objectIds.empty()) return texts;
    Value ids = objectIds;
    auto stmt =
        db_->prepare(std::string(kSelectColumns) +
                     "WHERE o.class_name = CAST(? AS TEXT) AND o.object_id IN (SELECT value FROM json_each(?))");
    stmt.bind(className).bind(dumpValue(ids));
    while (stmt.step()) texts.push_back(rowToText(stmt));
    return texts;
  }

  std::int64_t countObjects(const std::string& className, const Condition& where) override {
    const SqlFragment count = countOf(className, where);
    auto stmt = db_->prepare(count.sql);
    stmt.bindAll(count.binds);
    stmt.step();
    return stmt.integer(0);
  }

  void insertObject(const std::string& className, const Value& object) override {
    auto stmt =
        db_->prepare("INSERT INTO objects(class_name, object_id, created_at, updated_at, doc) VALUES(?, ?, ?, ?, ?)");
    stmt.bind(className)
        .bind(object["objectId"].get<std::string>())
        .bind(object["createdAt"].get<std::string>())
        .bind(object["updatedAt"].get<std::string>())
        .bind(documentOf(object));
    stmt.run();
    changed_.push_back(objectChangeKey(className, object["objectId"].get<std::string>()));
    writePointers(db_->lastInsertRowId(), className, object);
  }

  void replaceObject(const std::string& className, const Value& object) override {
    const auto rid = rowIdOf(className, object["objectId"].get<std::string>());
    if (!rid) throw StoreError("store: replacing a missing object");
    auto stmt = db_->prepare("UPDATE objects SET updated_at = ?, doc = ? WHERE rid = ?");
    stmt.bind(object["updatedAt"].get<std::string>()).bind(documentOf(object)).bind(*rid);
    stmt.run();
    changed_.push_back(objectChangeKey(className, object["objectId"].get<std::string>()));
    clearPointers(*rid);
    writePointers(*rid, className, object);
  }

  bool deleteObject(const std::string& className, const std::string& objectId) override {
    const auto rid = rowIdOf(className, objectId);
    if (!rid) return false;
    db_->prepare("DELETE FROM objects WHERE rid = ?").bind(*rid).run();
    changed_.push_back(objectChangeKey(className, objectId));
    clearPointers(*rid);
    return true;
  }

  // Names and e-mails are compared as the JSON text the document holds: json_extract stops
  // at an escaped NUL, which would make "name\u0000x" the same user as "name". Documents are
  // written by one JSON printer, so equal texts print the same.
  // The literal class name lets SQLite use the partial unique index.
  std::optional<std::string> userIdByUsername(const std::string& username) override {
    return singleText("SELECT object_id FROM objects WHERE class_name = '_User' AND doc -> '$.username' = ?",
                      dumpValue(Value(username)));
  }

  std::optional<std::string> userIdByEmail(const std::string& email) override {
    return singleText("SELECT object_id FROM objects WHERE class_name = '_User' AND doc -> '$.email' = ?",
                      dumpValue(Value(email)));
  }

  std::optional<std::string> linkedUser(const std::string& provider, const std::string& providerId) override {
    auto stmt = db_->prepare("SELECT user_id FROM auth_links WHERE provider = ? AND provider_id = ?");
    stmt.bind(provider).bind(providerId);
    if (!stmt.step()) return std::nullopt;
    return stmt.text(0);
  }

  void linkUser(const std::string& provider, const std::string& providerId, const std::string& userId) override {
    db_->prepare("DELETE FROM auth_links WHERE provider = ? AND user_id = ?").bind(provider).bind(userId).run();
    db_->prepare("INSERT OR REPLACE INTO auth_links(provider, provider_id, user_id) VALUES(?, ?, ?)")
        .bind(provider)
        .bind(providerId)
        .bind(userId)
        .run();
  }

  void setPasswordHash(const std::string& userId, const std::string& hash) override {
    db_->prepare("INSERT OR REPLACE INTO user_secrets(user_id, password_hash) VALUES(?, ?)")
        .bind(userId)
        .bind(hash)
        .run();
  }

  std::optional<std::string> passwordHash(const std::string& userId) override {
    return singleText("SELECT password_hash FROM user_secrets WHERE user_id = ?", userId);
  }

  void addSession(const std::string& digest, const std::string& userId, const std::string& createdAt) override {
    db_->prepare("INSERT INTO sessions(token_digest, user_id, created_at) VALUES(?, ?, ?)")
        .bind(digest)
        .bind(userId)
        .bind(createdAt)
        .run();
  }

  std::optional<std::string> sessionUser(const std::string& digest) override {
    return singleText("SELECT user_id FROM sessions WHERE token_digest = ?", digest);
  }

  bool removeSession(const std::string& digest) override {
    db_->prepare("DELETE FROM sessions WHERE token_digest = ?").bind(digest).run();
    return changes() > 0;
  }

  void removeOtherSessions(const std::string& userId, const std::string& keptDigest) override {
    db_->prepare("DELETE FROM sessions WHERE user_id = ? AND token_digest <> ?").bind(userId).bind(keptDigest).run();
  }

  void addPasswordReset(const std::string& digest, const std::string& userId, const std::string& expiresAt) override {
    db_->prepare("DELETE FROM password_resets WHERE user_id = ?").bind(userId).run();
    db_->prepare("INSERT OR REPLACE INTO password_resets(token_digest, user_id, expires_at) VALUES(?, ?, ?)")
        .bind(digest)
        .bind(userId)
        .bind(expiresAt)
        .run();
  }

  std::optional<std::uint64_t> seenCommit() const override { return seenCommit_; }
  std::uint64_t lastChange(ChangeKey key) const override { return store_.versions().lastChange(key); }

  void commit() override {
    if (changed_.empty()) {
      db_->prepare("COMMIT").run();
    } else {
      std::unique_lock counting(store_.versions().commitLock());
      db_->prepare("COMMIT").run();
      store_.versions().record(changed_);
    }
    done_ = true;
    if (writeLock_.owns_lock()) writeLock_.unlock();
  }

 private:
  // "WHERE ..." for a class and a condition. With a pointer driver the class column is
  // written "+o.class_name" so that SQLite searches the driver's row ids, not the class index.
  SqlFragment selectOf(const std::string& className, const Query& query) const {
    SqlFragment out = filterOf(className, query.where);
    const IndexedFields& indexed = store_.indexedFields(className);
    const SqlFragment order = compileOrder(query.order, indexed);
    out.sql = std::string(kColumns) + fromOf(className, indexed, query.where, query.order) + out.sql + order.sql +
              " LIMIT ? OFFSET ?";
    out.binds.insert(out.binds.end(), order.binds.begin(), order.binds.end());
    out.binds.emplace_back(std::int64_t{query.limit});
    out.binds.emplace_back(std::int64_t{query.skip});
    return out;
  }

  SqlFragment countOf(const std::string& className, const Condition& where) const {
    SqlFragment out = filterOf(className, where);
    out.sql = "SELECT count(*) " + fromOf(className, store_.indexedFields(className), where, {}) + out.sql;
    return out;
  }

  SqlFragment filterOf(const std::string& className, const Condition& condition) const {
    SqlFragment out;
    const IndexedFields& indexed = store_.indexedFields(className);
    bool exact = false;
    if (!indexed.empty() && !compileDriver(className, condition)) {
      // The class's name written out lets SQLite use its partial field indexes; such names are
      // checked when the indexes are declared.
      out.sql = "WHERE o.class_name = '" + className + "' AND ";
      const SqlFragment test = compileCondition(className, condition, indexed);
      out.sql += test.sql;
      out.binds.insert(out.binds.end(), test.binds.begin(), test.binds.end());
      return out;
    }
    out.binds.emplace_back(className);
    if (auto driver = compileDriver(className, condition, &exact)) {
      out.sql = "WHERE +o.class_name = CAST(? AS TEXT) AND o.rid IN (" + driver->sql + ")";
      out.binds.insert(out.binds.end(), driver->binds.begin(), driver->binds.end());
      // A driver of pointer equalities alone holds just the matching rows.
      if (exact) return out;
      out.sql += " AND ";
    } else {
      out.sql = "WHERE o.class_name = CAST(? AS TEXT) AND ";
    }
    const SqlFragment test = compileCondition(className, condition);
    out.sql += test.sql;
    out.binds.insert(out.binds.end(), test.binds.begin(), test.binds.end());
    return out;
  }

  std::optional<std::string> singleText(const std::string& sql, const std::string& param) {
    auto stmt = db_->prepare(sql);
    stmt.bind(param);
    if (!stmt.step()) return std::nullopt;
    return stmt.text(0);
  }

  std::optional<std::int64_t> rowIdOf(const std::string& className, const std::string& objectId) {
    auto stmt = db_->prepare("SELECT rid FROM objects WHERE class_name = CAST(? AS TEXT) AND object_id = ?");
    stmt.bind(className).bind(objectId);
    if (!stmt.step()) return std::nullopt;
    return stmt.integer(0);
  }

  std::int64_t changes() {
    auto stmt = db_->prepare("SELECT changes()");
    stmt.step();
    return stmt.integer(0);
  }

  // The sets the object leaves count as changed.
  void clearPointers(std::int64_t rid) {
    auto stmt = db_->prepare("SELECT class_name, field, target_class, target_id FROM pointers WHERE object_rid = ?");
    stmt.bind(rid);
    while (stmt.step()) changed_.push_back(pointersChangeKey(stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3)));
    db_->prepare("DELETE FROM pointers WHERE object_rid = ?").bind(rid).run();
  }

  void addPointer(std::int64_t rid, const std::string& className, const std::string& field, const Value& pointer) {
    changed_.push_back(pointersChangeKey(className, field, pointer["className"].get<std::string>(),
                                         pointer["objectId"].get<std::string>()));
    db_->prepare("INSERT INTO pointers(object_rid, class_name, field, target_class, target_id) VALUES(?, ?, ?, ?, ?)")
        .bind(rid)
        .bind(className)
        .bind(field)
        .bind(pointer["className"].get<std::string>())
        .bind(pointer["objectId"].get<std::string>())
        .run();
  }

  // Top-level pointers and pointers inside top-level lists are indexed for equality queries.
  void writePointers(std::int64_t rid, const std::string& className, const Value& object) {
    for (const auto& item : object.items()) {
      if (isPointer(item.value()))
        addPointer(rid, className, item.key(), item.value());
      else if (item.value().is_array())
        for (const Value& element : item.value())
          if (isPointer(element)) addPointer(rid, className, item.key(), element);
    }
  }

  SqliteStore& store_;
  std::uint64_t seenCommit_ = 0;
  std::vector<ChangeKey> changed_;          // by this transaction, counted when it commits
  std::unique_lock<std::mutex> writeLock_;  // declared before db_: held until the rollback is done
  std::unique_ptr<SqliteConnection> db_;
  bool done_ = false;
};

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path file) : file_(std::move(file)) {
  auto db = std::make_unique<SqliteConnection>(file_);
  // WAL mode stays with the file; setting it again on every connection only contends for locks.
  db->exec("PRAGMA journal_mode=WAL");
  db->exec(kSchema);
  release(std::move(db));
  checkpointer_ = std::thread([this] {
    // Stores are opened before the program blocks the signals it waits for: this thread must
    // not take them, or a stop signal would end the process without closing anything.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    checkpointLoop();
  });
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWake_.notify_all();
  checkpointer_.join();
}

void SqliteStore::checkpointLoop() {
  std::unique_ptr<SqliteConnection> db;
  try {
    db = std::make_unique<SqliteConnection>(file_);
  } catch (const StoreError&) {
    return;
  }
  // Only the restart below waits for locks; it gives up soon so that writers do not stall.
  db->setBusyLimit(kRestartWait);
  // SQLite syncs the database file only when a checkpoint copies the whole log, that is while
  // writers wait for the restart below; syncing what the passive rounds copied beforehand,
  // here where nobody waits, keeps that pause short.
  const int dbFile = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  std::unique_lock lock(checkpointMutex_);
  while (!stopping_) {
    checkpointWake_.wait_for(lock, kCheckpointPeriod);
    lock.unlock();
    try {
      // Passive: copies what no reader still needs and blocks nobody.
      const auto copied = db->checkpoint(SQLITE_CHECKPOINT_PASSIVE);
      if (dbFile >= 0 && copied.logFrames > 0) ::fdatasync(dbFile);
      // Under steady reads the log never starts over by itself and would grow without end.
      // Starting it over needs a moment with no writer: writers wait on the mutex (not in
      // SQLite's sleeps) while the few frames written since are copied and the readers that
      // still use the log finish. A bounded wait: if readers hold on, writers go on and it
      // is tried again on the next round.
      if (copied.logFrames > kRestartLogFrames) {
        std::lock_guard writers(writeMutex_);
        db->checkpoint(SQLITE_CHECKPOINT_RESTART);
      }
    } catch (const StoreError&) {
      // A busy or failing database is checkpointed on the next round.
    }
    lock.lock();
  }
  lock.unlock();
  if (dbFile >= 0) ::close(dbFile);
  db->setBusyLimit(SqliteConnection::kDefaultBusyLimit);
  try {
    db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const StoreError&) {
  }
}

void SqliteStore::addFieldIndexes(const std::vector<FieldIndex>& indexes) {
  auto db = acquire();
  for (const FieldIndex& index : indexes) {
    const bool classOk =
        !index.className.empty() && std::all_of(index.className.begin(), index.className.end(),
                                                [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    if (!classOk || !isValidFieldName(index.field))
      throw StoreError("store: cannot index " + index.className + "." + index.field);
    const std::string name = fieldIndexName(index.className, index.field);
    std::string expression = indexedExpression(index.field, index.date);
    expression.replace(expression.find("o.doc"), 5, "doc");
    // The class column leads so that SQLite finds every term in the index and, for a count,
    // never reads the objects themselves.
    db->exec("CREATE INDEX IF NOT EXISTS \"" + name + "\" ON objects(class_name, " + expression +
             ") WHERE class_name = '" + index.className + "'");
    indexed_[index.className][index.field] = index.date;
  }
  release(std::move(db));
}

const IndexedFields& SqliteStore::indexedFields(const std::string& className) const {
  static const IndexedFields none;
  const auto it = indexed_.find(className);
  return it == indexed_.end() ? none : it->second;
}

std::string SqliteStore::queryPlan(const std::string& className, const Query& query, bool count) {
  SqliteTransaction tx(*this, acquire(), TxMode::Read);
  return tx.plan(className, query, count);
}

std::unique_ptr<StoreTransaction> SqliteStore::begin(TxMode mode) {
  return std::make_unique<SqliteTransaction>(*this, acquire(), mode);
}

void SqliteStore::createSession(const std::string& digest, const std::string& userId, const std::string& createdAt) {
  auto mine = std::make_shared<PendingSession>();
  mine->digest = digest;
  mine->userId = userId;
  mine->createdAt = createdAt;
  std::unique_lock lock(batchMutex_);
  pending_.push_back(mine);
  // Woken once its session is saved, or when the writer leaves it first in the queue.
  while (batchRunning_ && !mine->done) mine->wake.wait(lock);
  if (!mine->done) {
    batchRunning_ = true;
    // The writer goes on with the sessions that queued meanwhile, so that they need not wait
    // for another thread to wake up and write them; the bound keeps its own reply prompt.
    for (int round = 0; round < kMaxSessionRounds && !pending_.empty(); ++round) {
      auto batch = std::move(pending_);
      pending_.clear();
      lock.unlock();
      std::vector<char> saved(batch.size(), writeSessions({batch.data(), batch.size()}));
      // One bad session must not fail the others: after a failure each is tried alone.
      if (!saved[0] && batch.size() > 1)
        for (std::size_t i = 0; i < batch.size(); ++i) saved[i] = writeSessions({&batch[i], 1});
      lock.lock();
      for (std::size_t i = 0; i < batch.size(); ++i) {
        batch[i]->done = true;
        batch[i]->saved = saved[i] != 0;
        if (batch[i] != mine) batch[i]->wake.notify_one();
      }
    }
    batchRunning_ = false;
    if (!pending_.empty()) pending_.front()->wake.notify_one();
  }
  if (!mine->saved) throw StoreError("store: the session could not be saved");
}

bool SqliteStore::writeSessions(std::span<const std::shared_ptr<PendingSession>> sessions) {
  try {
    auto tx = begin(TxMode::Write);
    for (const auto& session : sessions) tx->addSession(session->digest, session->userId, session->createdAt);
    tx->commit();
    return true;
  } catch (...) {
    // Whatever the failure, every waiter must hear of it.
    return false;
  }
}

std::unique_ptr<SqliteConnection> SqliteStore::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto db = std::move(idle_.back());
      idle_.pop_back();
      return db;
    }
  }
  return std::make_unique<SqliteConnection>(file_);
}

void SqliteStore::release(std::unique_ptr<SqliteConnection> connection) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(connection));
}

}  // namespace backend
