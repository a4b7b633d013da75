#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/store.hpp"
#include "util/api_error.hpp"
#include "util/value.hpp"

namespace backend {

enum class ReadAccess { Public, SignedIn, Owner, Nobody };
enum class WriteAccess { Nobody, Public, SignedIn, Owner, Self };
// Acl: {"<user id>|*": {"read": bool, "write": bool}}.
enum class FieldType { Text, Number, Boolean, UserPointer, Object, TextList, Acl };

struct ClientField {
  std::string name;
  FieldType type;
  std::size_t maxLength = 0;  // in bytes, for texts; 0: only the body limit bounds it
};

// A class-specific check run before a client-created object is saved.
using CreateCheck = std::optional<ApiError> (*)(StoreTransaction& tx, const Value& fields, const std::string& callerId);

// Who may do what with one class. Game state is written by cloud functions, never by these rules.
struct ClassRules {
  std::string className;
  ReadAccess read = ReadAccess::SignedIn;
  WriteAccess create = WriteAccess::Nobody;
  WriteAccess update = WriteAccess::Nobody;
  WriteAccess remove = WriteAccess::Nobody;
  std::vector<std::string> ownerFields;   // pointers to _User that make the caller an owner
  std::vector<std::string> publicFields;  // when set, the only fields others see and may query
  std::vector<ClientField> clientFields;  // fields a client may set
  CreateCheck checkCreate = nullptr;
  // Fields the game compares or sorts by, kept in indexes by the store (pointers are indexed
  // anyway, and so are objectId, createdAt and updatedAt).
  std::vector<std::string> indexedFields;
};

// Rules of a class; classes without their own entry get read-only access for signed-in users.
const ClassRules& rulesFor(const std::string& className);

// Every class's indexed fields, for the store.
std::vector<FieldIndex> declaredFieldIndexes();

// Fields never sent to anybody.
bool isHiddenField(const std::string& field);

bool isOwner(const ClassRules& rules, const Value& object, const std::optional<std::string>& callerId);

// Whether the caller may read this object at all.
bool canRead(const ClassRules& rules, const Value& object, const std::optional<std::string>& callerId);

// The object as this caller may see it: hidden fields removed, others' private fields too.
Value visibleObject(const ClassRules& rules, const Value& object, const std::optional<std::string>& callerId);

// Checks a client's field record against the class's client fields: 105, 119, 111 or 142 (too long)
// on refusal.
// A {"__op":"Delete"} value is kept as is when `allowDelete` is true.
std::optional<ApiError> checkClientFields(const ClassRules& rules, const Value& fields, bool allowDelete);

// Query fields others may use on a class with public fields.
std::optional<ApiError> checkQueryFields(const ClassRules& rules, const std::vector<std::string>& fields);

}  // namespace backend
