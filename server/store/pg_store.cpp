/*
 * Keeps objects, users, sessions and event counts in PostgreSQL, lending each transaction one
 * connection from a bounded pool. PgStore::begin takes a connection, opens the transaction and
 * reads the commit count; PgTransaction then runs its statements on it and gives it back when
 * destroyed, rolling back unless commit succeeded. Object writes also maintain the pointers table
 * and collect change keys, which commit turns into slot numbers stamped with the new count, so
 * that a cache can tell whether an entry is stale. Field indexes declared through addFieldIndexes
 * change how later filters and orders are written.
 */
#include "store/pg_store.hpp"

#include <algorithm>
#include <cctype>

#include "store/pg_query_compiler.hpp"
#include "store/pg_text_codec.hpp"
#include "store/query_parser.hpp"

namespace backend {
namespace {

// Texts compare byte by byte, as in SQLite: the columns say so, and so must the database,
// which orders the texts inside jsonb.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS objects(
  rid BIGSERIAL PRIMARY KEY,
  class_name TEXT COLLATE "C" NOT NULL,
  object_id TEXT COLLATE "C" NOT NULL,
  created_at TEXT COLLATE "C" NOT NULL,
  updated_at TEXT COLLATE "C" NOT NULL,
  doc JSONB NOT NULL,
  UNIQUE(class_name, object_id));
CREATE INDEX IF NOT EXISTS objects_updated ON objects(class_name, updated_at);
CREATE UNIQUE INDEX IF NOT EXISTS users_username ON objects((doc -> 'username')) WHERE class_name = '_User';
CREATE UNIQUE INDEX IF NOT EXISTS users_email ON objects((doc -> 'email')) WHERE class_name = '_User';
CREATE TABLE IF NOT EXISTS pointers(
  object_rid BIGINT NOT NULL,
  class_name TEXT COLLATE "C" NOT NULL,
  field TEXT COLLATE "C" NOT NULL,
  target_class TEXT COLLATE "C" NOT NULL,
  target_id TEXT COLLATE "C" NOT NULL);
CREATE INDEX IF NOT EXISTS pointers_target ON pointers(class_name, field, target_id, target_class);
CREATE INDEX IF NOT EXISTS pointers_object ON pointers(object_rid);
CREATE TABLE IF NOT EXISTS user_secrets(user_id TEXT COLLATE "C" PRIMARY KEY, password_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_links(
  provider TEXT COLLATE "C" NOT NULL, provider_id TEXT COLLATE "C" NOT NULL, user_id TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY(provider, provider_id));
CREATE TABLE IF NOT EXISTS sessions(
  token_digest TEXT COLLATE "C" PRIMARY KEY, user_id TEXT COLLATE "C" NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS password_resets(
  token_digest TEXT COLLATE "C" PRIMARY KEY, user_id TEXT COLLATE "C" NOT NULL, expires_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS password_resets_user ON password_resets(user_id);
CREATE TABLE IF NOT EXISTS commit_count(one BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK(one), last BIGINT NOT NULL);
INSERT INTO commit_count(last) VALUES(0) ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS change_slots(slot BIGINT PRIMARY KEY, last_commit BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS event_counts(
  key TEXT COLLATE "C" PRIMARY KEY, window_start BIGINT NOT NULL, window_ms BIGINT NOT NULL, count BIGINT NOT NULL);
)sql";

// Keys of the database's advisory locks: every write transaction takes the first; the
// second keeps two processes from making the tables or indexes at the same time.
constexpr std::int64_t kWriteLock = 0x76616e7472656c01;
constexpr std::int64_t kSchemaLock = 0x76616e7472656c02;

// Change keys share slots, as in the SQLite store's table, so the table stays bounded.
constexpr std::uint64_t kChangeSlots = std::uint64_t{1} << 19;

// textsOf reads these four columns by position, so their order here and in kSelectColumns must
// stay the same.
const char* const kColumns = "SELECT o.object_id, o.created_at, o.updated_at, o.doc::text ";
const char* const kSelectColumns = "SELECT o.object_id, o.created_at, o.updated_at, o.doc::text FROM objects o ";

// Class Post and field title give field_Post_title; the caller puts the name in double quotes,
// which keeps its capitals.
std::string fieldIndexName(const std::string& className, const std::string& field) {
  return "field_" + className + "_" + field;
}

// Guards names that are written into SQL text instead of being bound. An empty name is refused,
// and the lambda takes unsigned char because isalnum is undefined for negative char values.
bool isSimpleName(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// A value as the jsonb column holds it.
std::string jsonParam(const Value& value) { return toStoredJson(dumpValue(value)); }

// The document keeps only the fields; the three record keys live in columns.
std::string documentOf(const Value& object) {
  // Works on a copy, as the caller still reads the record keys from the object; erasing a key that
  // is absent does nothing.
  Value doc = object;
  doc.erase("objectId");
  doc.erase("createdAt");
  doc.erase("updatedAt");
  return jsonParam(doc);
}

// Expects the column order of kColumns. The document goes through fromStoredJson, the counterpart
// of the toStoredJson applied by jsonParam when it was written.
std::vector<StoredText> textsOf(const PgResult& rows) {
  std::vector<StoredText> texts;
  texts.reserve(static_cast<std::size_t>(rows.rows()));
  for (int r = 0; r < rows.rows(); ++r)
    texts.push_back(StoredText{rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), fromStoredJson(rows.text(r, 3))});
  return texts;
}

std::vector<Value> objectsOf(const std::vector<StoredText>& texts) {
  std::vector<Value> objects;
  objects.reserve(texts.size());
  for (const StoredText& text : texts) objects.push_back(objectOf(text));
  return objects;
}

// No row gives nullopt. Reading just row 0 is enough because the callers search by a primary key
// or a unique index, so at most one row comes back.
std::optional<std::string> firstText(const PgResult& rows) {
  if (rows.rows() == 0) return std::nullopt;
  return rows.text(0, 0);
}

// Owns its connection, on which begin has already opened the transaction, from construction to
// destruction. Methods that write objects or pointers add to changed_; those for sessions, links,
// passwords and resets do not, so on their own they leave the commit count as it was.
class PgTransaction : public StoreTransaction {
 public:
  PgTransaction(PgStore& store, std::unique_ptr<PgConnection> db, std::uint64_t seenCommit)
      : store_(store), seenCommit_(seenCommit), db_(std::move(db)) {}

  ~PgTransaction() override {
    // Reached without a successful commit, also when an exception unwinds: the open transaction
    // must end before the connection can serve another one.
    if (!done_) {
      try {
        db_->exec("ROLLBACK");
      } catch (const StoreError&) {
        // A connection that cannot roll back is dropped rather than reused.
        db_.reset();
      }
    }
    // After a failed rollback db_ is null here; release then just frees the place in the pool.
    store_.release(std::move(db_));
  }

  std::optional<Value> getObject(const std::string& className, const std::string& objectId) override {
    const auto texts = textsOf(
        db_->run(std::string(kSelectColumns) + "WHERE o.class_name = ? AND o.object_id = ?", {className, objectId}));
    if (texts.empty()) return std::nullopt;
    return objectOf(texts[0]);
  }

  std::vector<Value> getObjects(const std::string& className, const std::vector<std::string>& objectIds) override {
    return objectsOf(getTexts(className, objectIds));
  }

  std::vector<Value> findObjects(const std::string& className, const Query& query) override {
    return objectsOf(findTexts(className, query));
  }

  std::vector<StoredText> findTexts(const std::string& className, const Query& query) override {
    return textsOf(db_->run(selectOf(className, query)));
  }

  // Rows come back ordered by object id, not in the order asked for; unknown ids are left out and
  // a repeated id yields one row. All ids travel as one JSON array in one parameter, so the
  // statement text is the same for 2 ids or 200 and is prepared once per connection.
  std::vector<StoredText> getTexts(const std::string& className, const std::vector<std::string>& objectIds) override {
    if (objectIds.empty()) return {};
    Value ids = objectIds;
    return textsOf(db_->run(std::string(kSelectColumns) +
                                "WHERE o.class_name = ? AND o.object_id IN "
                                "(SELECT jsonb_array_elements_text(?::jsonb)) ORDER BY o.object_id",
                            {className, jsonParam(ids)}));
  }

  std::int64_t countObjects(const std::string& className, const Condition& where) override {
    // filterOf returns text beginning with WHERE, so the SELECT can be put in front without
    // disturbing the order of the binds.
    SqlFragment count = filterOf(className, where);
    count.sql = "SELECT count(*) FROM objects o " + count.sql;
    return db_->run(count).integer(0, 0);
  }

  // The row goes in first because its generated rid is what ties the pointers rows to it. A second
  // object with the same class and id is refused by the table's UNIQUE constraint.
  void insertObject(const std::string& className, const Value& object) override {
    const std::string& objectId = object["objectId"].get_ref<const std::string&>();
    const PgResult row = db_->run(
        "INSERT INTO objects(class_name, object_id, created_at, updated_at, doc) VALUES(?, ?, ?, ?, ?::jsonb) "
        "RETURNING rid",
        {className, objectId, object["createdAt"].get<std::string>(), object["updatedAt"].get<std::string>(),
         documentOf(object)});
    changed_.push_back(objectChangeKey(className, objectId));
    writePointers(row.integer(0, 0), className, object);
  }

  // created_at is not in the UPDATE, so the stored creation time stays even if the object passed
  // in carries another one.
  void replaceObject(const std::string& className, const Value& object) override {
    const std::string& objectId = object["objectId"].get_ref<const std::string&>();
    const PgResult row = db_->run(
        "UPDATE objects SET updated_at = ?, doc = ?::jsonb WHERE class_name = ? AND object_id = ? RETURNING rid",
        {object["updatedAt"].get<std::string>(), documentOf(object), className, objectId});
    if (row.rows() == 0) throw StoreError("store: replacing a missing object");
    changed_.push_back(objectChangeKey(className, objectId));
    // The old pointer rows go before the new ones are written: both carry the same rid, so the
    // other order would delete the new ones too. Targets left and targets gained both end up in
    // changed_.
    clearPointers(row.integer(0, 0));
    writePointers(row.integer(0, 0), className, object);
  }

  bool deleteObject(const std::string& className, const std::string& objectId) override {
    const PgResult row =
        db_->run("DELETE FROM objects WHERE class_name = ? AND object_id = ? RETURNING rid", {className, objectId});
    // Nothing was deleted, so no change is recorded and the commit count does not move on this
    // account.
    if (row.rows() == 0) return false;
    changed_.push_back(objectChangeKey(className, objectId));
    clearPointers(row.integer(0, 0));
    return true;
  }

  // The literal class name lets PostgreSQL use the partial unique indexes.
  std::optional<std::string> userIdByUsername(const std::string& username) override {
    // The operator -> yields jsonb, so the name is bound as a JSON string: ann is sent as "ann"
    // with its quotes. The comparison is exact, capitals included.
    return firstText(
        db_->run("SELECT object_id FROM objects WHERE class_name = '_User' AND doc -> 'username' = ?::jsonb",
                 {jsonParam(Value(username))}));
  }

  std::optional<std::string> userIdByEmail(const std::string& email) override {
    return firstText(db_->run("SELECT object_id FROM objects WHERE class_name = '_User' AND doc -> 'email' = ?::jsonb",
                              {jsonParam(Value(email))}));
  }

  std::optional<std::string> linkedUser(const std::string& provider, const std::string& providerId) override {
    return firstText(
        db_->run("SELECT user_id FROM auth_links WHERE provider = ? AND provider_id = ?", {provider, providerId}));
  }

  // Keeps at most one link per user and provider. If user A had id 1 and now links id 2, the row
  // for 1 is deleted first; if id 2 belonged to user B, the upsert hands it over to A.
  void linkUser(const std::string& provider, const std::string& providerId, const std::string& userId) override {
    db_->run("DELETE FROM auth_links WHERE provider = ? AND user_id = ?", {provider, userId});
    db_->run(
        "INSERT INTO auth_links(provider, provider_id, user_id) VALUES(?, ?, ?) "
        "ON CONFLICT(provider, provider_id) DO UPDATE SET user_id = excluded.user_id",
        {provider, providerId, userId});
  }

  void setPasswordHash(const std::string& userId, const std::string& hash) override {
    db_->run(
        "INSERT INTO user_secrets(user_id, password_hash) VALUES(?, ?) "
        "ON CONFLICT(user_id) DO UPDATE SET password_hash = excluded.password_hash",
        {userId, hash});
  }

  std::optional<std::string> passwordHash(const std::string& userId) override {
    return firstText(db_->run("SELECT password_hash FROM user_secrets WHERE user_id = ?", {userId}));
  }

  void addSession(const std::string& digest, const std::string& userId, const std::string& createdAt) override {
    db_->run("INSERT INTO sessions(token_digest, user_id, created_at) VALUES(?, ?, ?)", {digest, userId, createdAt});
  }

  std::optional<std::string> sessionUser(const std::string& digest) override {
    return firstText(db_->run("SELECT user_id FROM sessions WHERE token_digest = ?", {digest}));
  }

  // True when a session with this digest existed; removing it a second time returns false.
  bool removeSession(const std::string& digest) override {
    return db_->run("DELETE FROM sessions WHERE token_digest = ?", {digest}).affected() > 0;
  }

  // If keptDigest matches none of the user's sessions, all of them are deleted.
  void removeOtherSessions(const std::string& userId, const std::string& keptDigest) override {
    db_->run("DELETE FROM sessions WHERE user_id = ? AND token_digest <> ?", {userId, keptDigest});
  }

  void addPasswordReset(const std::string& digest, const std::string& userId, const std::string& expiresAt) override {
    // Drops the user's earlier resets, so that just the newest one can be used.
    db_->run("DELETE FROM password_resets WHERE user_id = ?", {userId});
    db_->run(
        "INSERT INTO password_resets(token_digest, user_id, expires_at) VALUES(?, ?, ?) "
        "ON CONFLICT(token_digest) DO UPDATE SET user_id = excluded.user_id, expires_at = excluded.expires_at",
        {digest, userId, expiresAt});
  }

  // Holds a value for both modes here, since begin reads the count before the transaction object
  // is made.
  std::optional<std::uint64_t> seenCommit() const override { return seenCommit_; }

  // Read in this transaction's view, which is that of seenCommit(): a change made since is
  // not seen here, so the cache does not take an entry made from a later view (see
  // ListingCache::find).
  std::uint64_t lastChange(ChangeKey key) const override { return lastChangeOf({key}); }

  // The newest commit that touched any slot of the keys. Because keys share slots, the answer may
  // be later than the keys' own last change but not earlier, which costs a cache a needless miss
  // and not a stale hit. Slots without a row, like an empty key list, give 0.
  std::uint64_t lastChangeOf(const std::vector<ChangeKey>& keys) const override {
    if (keys.empty()) return 0;
    const PgResult row =
        db_->run("SELECT coalesce(max(last_commit), 0) FROM change_slots WHERE slot IN (SELECT unnest(?::bigint[]))",
                 {slotList(keys)});
    return static_cast<std::uint64_t>(row.integer(0, 0));
  }

  void commit() override {
    // With the count at 41 and changed slots 5, 9 and 5, the count becomes 42 and slots 5 and 9
    // both get 42. DISTINCT is required: ON CONFLICT DO UPDATE fails if one statement touches the
    // same row twice. Without changes the count stays, so cached entries remain valid.
    if (!changed_.empty()) {
      // The count and the slots change under the write lock, in the commit they count.
      db_->run(
          "WITH next AS (UPDATE commit_count SET last = last + 1 RETURNING last) "
          "INSERT INTO change_slots(slot, last_commit) SELECT DISTINCT s, next.last FROM unnest(?::bigint[]) AS s, "
          "next "
          "ON CONFLICT(slot) DO UPDATE SET last_commit = excluded.last_commit",
          {slotList(changed_)});
    }
    db_->exec("COMMIT");
    // Set after COMMIT has returned, so that a failure in either statement leaves the rollback to
    // the destructor.
    done_ = true;
  }

 private:
  // Builds a PostgreSQL array literal such as {5,9}, bound as one parameter and cast to bigint[].
  static std::string slotList(const std::vector<ChangeKey>& keys) {
    std::string list = "{";
    for (const ChangeKey key : keys) {
      if (list.size() > 1) list += ',';
      // The mask keeps the low 19 bits, giving slots 0 to 524287: key 524293 falls in slot 5. It
      // works as a remainder because kChangeSlots is a power of two.
      list += std::to_string(key & (kChangeSlots - 1));
    }
    return list + "}";
  }

  // Binds are matched to the "?" marks by position, so they are appended in the order of the text:
  // filter, order, limit, offset.
  SqlFragment selectOf(const std::string& className, const Query& query) const {
    SqlFragment out = filterOf(className, query.where);
    const SqlFragment order = pgCompileOrder(query.order, store_.indexedFields(className));
    out.sql = std::string(kColumns) + "FROM objects o " + out.sql + order.sql + " LIMIT ? OFFSET ?";
    out.binds.insert(out.binds.end(), order.binds.begin(), order.binds.end());
    out.binds.emplace_back(std::int64_t{query.limit});
    out.binds.emplace_back(std::int64_t{query.skip});
    return out;
  }

  // Both branches end in AND, and the compiled condition follows directly. The compiler puts
  // joined terms in parentheses, so an OR inside it cannot escape the class test.
  SqlFragment filterOf(const std::string& className, const Condition& condition) const {
    SqlFragment out;
    const IndexedFields& indexed = store_.indexedFields(className);
    if (!indexed.empty()) {
      // The class's name written out lets PostgreSQL use its partial field indexes; such
      // names are checked when the indexes are declared.
      out.sql = "WHERE o.class_name = '" + className + "' AND ";
    } else {
      // Without indexed fields the name is bound instead, and its bind must come before those of
      // the condition.
      out.sql = "WHERE o.class_name = ? AND ";
      out.binds.emplace_back(className);
    }
    const SqlFragment test = pgCompileCondition(className, condition, indexed);
    out.sql += test.sql;
    out.binds.insert(out.binds.end(), test.binds.begin(), test.binds.end());
    return out;
  }

  // The sets the object leaves count as changed.
  void clearPointers(std::int64_t rid) {
    // RETURNING hands back the deleted rows, so their targets can be recorded without a separate
    // query beforehand.
    const PgResult rows = db_->run(
        "DELETE FROM pointers WHERE object_rid = ? RETURNING class_name, field, target_class, target_id", {rid});
    for (int r = 0; r < rows.rows(); ++r)
      changed_.push_back(pointersChangeKey(rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), rows.text(r, 3)));
  }

  // Top-level pointers and pointers inside top-level lists are indexed for equality
  // queries; all of an object's in one statement.
  void writePointers(std::int64_t rid, const std::string& className, const Value& object) {
    // Collects one record per pointer, to be expanded into rows by jsonb_to_recordset, whose
    // column names f, c and i must match the keys used in add. A pointer that occurs twice in a
    // list gives two rows, which makes no difference to the IN subqueries reading them.
    Value rows = Value::array();
    auto add = [&](const std::string& field, const Value& pointer) {
      const std::string& targetClass = pointer["className"].get_ref<const std::string&>();
      const std::string& targetId = pointer["objectId"].get_ref<const std::string&>();
      changed_.push_back(pointersChangeKey(className, field, targetClass, targetId));
      rows.push_back(Value{{"f", field}, {"c", targetClass}, {"i", targetId}});
    };
    // Looks one level into lists and no deeper: a pointer inside a nested object, or in a list
    // within a list, gets no row.
    for (const auto& item : object.items()) {
      if (isPointer(item.value()))
        add(item.key(), item.value());
      else if (item.value().is_array())
        for (const Value& element : item.value())
          if (isPointer(element)) add(item.key(), element);
    }
    if (rows.empty()) return;
    db_->run(
        "INSERT INTO pointers(object_rid, class_name, field, target_class, target_id) "
        "SELECT ?, ?, p.f, p.c, p.i FROM jsonb_to_recordset(?::jsonb) AS p(f text, c text, i text)",
        {rid, className, jsonParam(rows)});
  }

  PgStore& store_;
  std::uint64_t seenCommit_ = 0;
  std::vector<ChangeKey> changed_;  // by this transaction, counted when it commits
  // Mutable because lastChangeOf is const yet has to run a statement.
  mutable std::unique_ptr<PgConnection> db_;
  bool done_ = false;
};

}  // namespace

// Allows at least one connection, since with none acquire would wait forever. The first one is
// opened right here, so an unreachable database makes construction throw.
PgStore::PgStore(std::string url, int connections) : url_(std::move(url)), maxOpen_(std::max(1, connections)) {
  auto db = acquire();
  // Sorted texts inside jsonb follow the database's collation.
  const PgResult collation = db->run("SELECT datcollate FROM pg_database WHERE datname = current_database()");
  const std::string collate = collation.rows() ? collation.text(0, 0) : "";
  if (collate != "C" && collate != "POSIX") {
    release(std::move(db));
    throw StoreError("store: the database must use the C collation (createdb --locale=C --template=template0), not " +
                     collate);
  }
  // The lock lasts until COMMIT. A second process starting at the same moment waits here, then
  // finds the tables made and passes through the IF NOT EXISTS clauses.
  db->exec("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
  db->exec(kSchema);
  db->exec("COMMIT");
  release(std::move(db));
}

void PgStore::addFieldIndexes(const std::vector<FieldIndex>& indexes) {
  auto db = acquire();
  db->exec("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
  for (const FieldIndex& index : indexes) {
    // Both names are written into SQL text, here and later by filterOf and the query compiler, so
    // they are checked before any such text is built.
    if (!isSimpleName(index.className) || !isValidFieldName(index.field)) {
      db->exec("ROLLBACK");
      release(std::move(db));
      throw StoreError("store: cannot index " + index.className + "." + index.field);
    }
    // The queries name the table o but CREATE INDEX has no alias, so (o.doc -> 'score') becomes
    // (doc -> 'score'). Apart from that the expression must be the one the queries use, or
    // PostgreSQL will not match the index to them.
    std::string expression = pgIndexedExpression(index.field, index.date);
    expression.replace(expression.find("o.doc"), 5, "doc");
    // Missing values first, as the queries order them; a descending order reads it backwards.
    db->exec("CREATE INDEX IF NOT EXISTS \"" + fieldIndexName(index.className, index.field) +
             "\" ON objects(class_name, " + expression + " NULLS FIRST) WHERE class_name = '" + index.className + "'");
    // From here on, filters and orders on this field are written with the indexed expression; the
    // flag tells whether it is the one for dates.
    indexed_[index.className][index.field] = index.date;
  }
  db->exec("COMMIT");
  release(std::move(db));
}

const IndexedFields& PgStore::indexedFields(const std::string& className) const {
  // Gives classes without indexes something lasting to refer to, as the function returns a
  // reference.
  static const IndexedFields none;
  const auto it = indexed_.find(className);
  return it == indexed_.end() ? none : it->second;
}

// Write transactions run one at a time, across processes too: the advisory lock is held until the
// transaction ends. A writer waiting for it already occupies a connection of the pool.
std::unique_ptr<StoreTransaction> PgStore::begin(TxMode mode) {
  // One round trip. In a write transaction each statement sees what was committed before it,
  // so the count read once the lock is held is that of the last commit; a read transaction
  // sees what its first statement, the count, saw.
  static const std::string kBeginWrite = "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(" +
                                         std::to_string(kWriteLock) + "); SELECT last FROM commit_count";
  static const std::string kBeginRead =
      "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT last FROM commit_count";
  auto db = acquire();
  std::uint64_t seen = 0;
  try {
    // exec returns the rows of the last statement, which in both texts is the count.
    seen = static_cast<std::uint64_t>(db->exec(mode == TxMode::Write ? kBeginWrite : kBeginRead).integer(0, 0));
  } catch (const StoreError&) {
    // The failure may have come after BEGIN took effect, so the transaction is closed before the
    // connection goes back; if that fails too, the connection is dropped.
    try {
      db->exec("ROLLBACK");
    } catch (const StoreError&) {
      db.reset();
    }
    release(std::move(db));
    throw;
  }
  return std::make_unique<PgTransaction>(*this, std::move(db), seen);
}

// A lone statement outside any explicit transaction: it commits by itself and takes no write lock,
// so a login need not wait for writers.
void PgStore::createSession(const std::string& digest, const std::string& userId, const std::string& createdAt) {
  auto db = acquire();
  try {
    db->run("INSERT INTO sessions(token_digest, user_id, created_at) VALUES(?, ?, ?)", {digest, userId, createdAt});
  } catch (const StoreError&) {
    // A refused statement leaves no transaction open, so a connection that is still healthy can be
    // reused; nullptr frees the place of a lost one.
    release(db->healthy() ? std::move(db) : nullptr);
    throw;
  }
  release(std::move(db));
}

// Counts events per key in a window that starts with its first event, and returns the count
// including this one. With a window of 60000, events at 1000 and 30000 give 1 and 2; at 61000 the
// difference is 60000, so a new window starts there with 1.
std::optional<std::int64_t> PgStore::countEvent(const std::string& key, std::int64_t nowMs, std::int64_t windowMs) {
  constexpr std::uint64_t kCleanUpEvery = 256;
  bool cleanUp = false;
  {
    // The lock covers just the counter and is given up before acquire, which locks the same mutex.
    std::lock_guard lock(mutex_);
    cleanUp = ++counted_ % kCleanUpEvery == 0;
  }
  auto db = acquire();
  try {
    // One statement, so that two processes counting at once both count.
    const PgResult row = db->run(
        "INSERT INTO event_counts(key, window_start, window_ms, count) VALUES(?, ?::bigint, ?::bigint, 1) "
        "ON CONFLICT(key) DO UPDATE SET "
        "count = CASE WHEN excluded.window_start - event_counts.window_start >= excluded.window_ms THEN 1 "
        "ELSE event_counts.count + 1 END, "
        "window_start = CASE WHEN excluded.window_start - event_counts.window_start >= excluded.window_ms "
        "THEN excluded.window_start ELSE event_counts.window_start END, "
        "window_ms = excluded.window_ms RETURNING count",
        {key, nowMs, windowMs});
    // Once in 256 calls, rows whose window has run out are deleted, each judged by its own stored
    // length; otherwise keys seen once would pile up.
    if (cleanUp) db->run("DELETE FROM event_counts WHERE ?::bigint - window_start >= window_ms", {nowMs});
    release(std::move(db));
    return row.integer(0, 0);
  } catch (const StoreError&) {
    release(db->healthy() ? std::move(db) : nullptr);
    throw;
  }
}

// Waits, without a time limit, until a connection is idle or there is room to open one. Each
// connection taken must be given back through release, or its place stays occupied.
std::unique_ptr<PgConnection> PgStore::acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < maxOpen_; });
  if (!idle_.empty()) {
    auto db = std::move(idle_.back());
    idle_.pop_back();
    return db;
  }
  // The place is reserved before the lock is dropped, so threads connecting at once cannot exceed
  // maxOpen_. Connecting itself happens unlocked, leaving others free to return or take
  // connections meanwhile.
  ++open_;
  lock.unlock();
  try {
    return std::make_unique<PgConnection>(url_);
  } catch (...) {
    // Gives the reserved place back and wakes a waiter, which may now try to connect itself.
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

// A null connection means the caller has already dropped it. open_ counts idle and lent
// connections alike, so it goes down just when one is lost, not when one becomes idle.
void PgStore::release(std::unique_ptr<PgConnection> connection) {
  std::lock_guard lock(mutex_);
  // A lost connection is closed and its place freed for a new one.
  if (connection && connection->healthy())
    idle_.push_back(std::move(connection));
  else
    --open_;
  // One waiter is enough, as each call makes room for exactly one: either an idle connection or a
  // free place.
  freed_.notify_one();
}

}  // namespace backend
