#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/query.hpp"
#include "util/value.hpp"

namespace backend {

// A failure of the storage itself (disk, corruption, lock time-out); the request answers code 1.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TxMode { Read, Write };

// An object as a store keeps it: the record keys, and the other fields as one JSON object text.
struct StoredText {
  std::string objectId, createdAt, updatedAt;
  std::string fields;
};

// The object made of it, as the store's reads give it.
inline Value objectOf(const StoredText& text) {
  Value object = Value::parse(text.fields, nullptr, false);
  if (!object.is_object()) object = Value::object();
  object["objectId"] = text.objectId;
  object["createdAt"] = text.createdAt;
  object["updatedAt"] = text.updatedAt;
  return object;
}

inline StoredText storedText(const Value& object) {
  Value fields = object;
  StoredText text;
  for (auto [key, into] : {std::pair{"objectId", &text.objectId}, std::pair{"createdAt", &text.createdAt},
                           std::pair{"updatedAt", &text.updatedAt}}) {
    if (const auto it = fields.find(key); it != fields.end() && it->is_string()) *into = it->get<std::string>();
    fields.erase(key);
  }
  text.fields = dumpValue(fields);
  return text;
}

// What a commit changes, for caches of what is made from many records: one object, or the
// set of objects of a class whose `field` points at one target (any write of such an object
// counts, whatever it changed). Hashed: two things may share a key.
using ChangeKey = std::uint64_t;
ChangeKey objectChangeKey(std::string_view className, std::string_view objectId);
ChangeKey pointersChangeKey(std::string_view className, std::string_view field, std::string_view targetClass,
                            std::string_view targetId);

// One request's view of the data. Objects are full records: objectId, createdAt,
// updatedAt (ISO texts) and the fields. Nothing is kept unless commit() is called.
class StoreTransaction {
 public:
  virtual ~StoreTransaction() = default;

  virtual std::optional<Value> getObject(const std::string& className, const std::string& objectId) = 0;
  virtual std::vector<Value> getObjects(const std::string& className, const std::vector<std::string>& objectIds) = 0;
  virtual std::vector<Value> findObjects(const std::string& className, const Query& query) = 0;
  virtual std::int64_t countObjects(const std::string& className, const Condition& where) = 0;
  // The same objects as stored, their fields left as text: for callers that cache what they
  // make of a record by its content and need not parse the records they already know.
  virtual std::vector<StoredText> findTexts(const std::string& className, const Query& query) {
    std::vector<StoredText> texts;
    for (const Value& object : findObjects(className, query)) texts.push_back(storedText(object));
    return texts;
  }
  virtual std::vector<StoredText> getTexts(const std::string& className, const std::vector<std::string>& objectIds) {
    std::vector<StoredText> texts;
    for (const Value& object : getObjects(className, objectIds)) texts.push_back(storedText(object));
    return texts;
  }
  virtual void insertObject(const std::string& className, const Value& object) = 0;
  virtual void replaceObject(const std::string& className, const Value& object) = 0;
  virtual bool deleteObject(const std::string& className, const std::string& objectId) = 0;

  // Users: unique names and e-mails, password hashes and social links live beside the objects.
  virtual std::optional<std::string> userIdByUsername(const std::string& username) = 0;
  virtual std::optional<std::string> userIdByEmail(const std::string& email) = 0;
  virtual std::optional<std::string> linkedUser(const std::string& provider, const std::string& providerId) = 0;
  virtual void linkUser(const std::string& provider, const std::string& providerId, const std::string& userId) = 0;
  virtual void setPasswordHash(const std::string& userId, const std::string& hash) = 0;
  virtual std::optional<std::string> passwordHash(const std::string& userId) = 0;

  // Sessions and reset requests are keyed by the digest of their token.
  virtual void addSession(const std::string& tokenDigest, const std::string& userId, const std::string& createdAt) = 0;
  virtual std::optional<std::string> sessionUser(const std::string& tokenDigest) = 0;
  virtual bool removeSession(const std::string& tokenDigest) = 0;
  // Every session of the user but the one of `keptDigest` (after a password change).
  virtual void removeOtherSessions(const std::string& userId, const std::string& keptDigest) = 0;
  // A user has one valid reset code at most: a new one replaces the old.
  virtual void addPasswordReset(const std::string& tokenDigest, const std::string& userId,
                                const std::string& expiresAt) = 0;

  virtual void commit() = 0;

  // The number of the last commit this transaction sees, and for a key the number of the
  // last commit that changed it (0 for none since the store opened). A store that does not
  // count commits has no seen commit, and then nothing may be taken as unchanged.
  virtual std::optional<std::uint64_t> seenCommit() const { return std::nullopt; }
  virtual std::uint64_t lastChange(ChangeKey) const { return UINT64_MAX; }
  // The last of the keys' changes, for stores that look them up in one go.
  virtual std::uint64_t lastChangeOf(const std::vector<ChangeKey>& keys) const {
    std::uint64_t last = 0;
    for (const ChangeKey key : keys) last = std::max(last, lastChange(key));
    return last;
  }
};

// A field of one class that queries compare and sort by: the store keeps an index of it, so
// that a range or an order on it reads the index, not every object of the class. `date` fields
// hold Date records and are indexed by their iso text.
struct FieldIndex {
  std::string className;
  std::string field;
  bool date = false;
};

class Store {
 public:
  virtual ~Store() = default;
  // Declares indexed fields (more may come later); call before the store is used by others.
  virtual void addFieldIndexes(const std::vector<FieldIndex>&) {}
  // Write transactions take the write lock at once, so checks made inside them hold until commit.
  virtual std::unique_ptr<StoreTransaction> begin(TxMode mode) = 0;

  // Counts an event of `key` (a limit's name and its subject) in windows of `windowMs` that
  // start with the first event after the last window ended, for every process using the store:
  // the count with this event. None from a store that one process uses alone, which then
  // counts in memory.
  virtual std::optional<std::int64_t> countEvent(const std::string& /*key*/, std::int64_t /*nowMs*/,
                                                 std::int64_t /*windowMs*/) {
    return std::nullopt;
  }

  // Saves one session on its own, committed on return. Log-ins write nothing else, so a
  // store may commit many of them together. Never call it with a write transaction open.
  virtual void createSession(const std::string& tokenDigest, const std::string& userId, const std::string& createdAt) {
    auto tx = begin(TxMode::Write);
    tx->addSession(tokenDigest, userId, createdAt);
    tx->commit();
  }
};

}  // namespace backend
