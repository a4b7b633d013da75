#include "store/sqlite_query_compiler.hpp"

#include "store/query_regex.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

namespace backend {
namespace {

// Fields kept in columns rather than inside the JSON document.
const char* columnFor(const std::string& field) {
  if (field == "objectId") return "o.object_id";
  if (field == "createdAt") return "o.created_at";
  if (field == "updatedAt") return "o.updated_at";
  return nullptr;
}

bool isDate(const Value& v) { return textMember(v, "__type") == "Date"; }

const char* sqlOperator(Op op) {
  switch (op) {
    case Op::Gt:
      return " > ";
    case Op::Gte:
      return " >= ";
    case Op::Lt:
      return " < ";
    case Op::Lte:
      return " <= ";
    default:
      return " = ";
  }
}

constexpr size_t kMaxUnionTerms = 400;

const char* const kPointerRows =
    "SELECT object_rid FROM pointers WHERE class_name = ? AND field = ? AND target_id = ? AND target_class = ?";
// The same for a list of target ids (a JSON list bound as text) of one target class.
const char* const kPointerRowsOfIds =
    "SELECT object_rid FROM pointers WHERE class_name = ? AND field = ? AND target_class = ? "
    "AND target_id IN (SELECT value FROM json_each(?))";

void bindPointerRowsOfIds(const std::string& className, const std::string& field, const std::string& targetClass,
                          const Value& ids, SqlFragment& out) {
  out.binds.emplace_back(className);
  out.binds.emplace_back(field);
  out.binds.emplace_back(targetClass);
  out.binds.emplace_back(dumpValue(ids));
}

}  // namespace

std::string indexedExpression(const std::string& field, bool date) {
  // Field names are letters, digits and underscores (checked by the query parser and on
  // declaration), so the path may stand in the text.
  return "json_extract(o.doc, '$." + field + (date ? ".iso" : "") + "')";
}

namespace {

class Compiler {
 public:
  Compiler(const std::string& className, const IndexedFields& indexed) : className_(className), indexed_(indexed) {}

  void condition(const Condition& c) {
    if (c.kind == Condition::Kind::Leaf) return leaf(c.leaf);
    if (c.children.empty()) {
      out_.sql += c.kind == Condition::Kind::All ? "1" : "0";
      return;
    }
    joined(c.children, 0, c.children.size(), c.kind == Condition::Kind::All ? " AND " : " OR ");
  }

  SqlFragment take() { return std::move(out_); }

 private:
  // Children [begin, end) joined in halves: a chain "a OR b OR c..." nests one level per term
  // and a long list would pass SQLite's expression depth; halves nest log2(n) levels.
  void joined(const std::vector<Condition>& children, size_t begin, size_t end, const char* separator) {
    if (end - begin == 1) return condition(children[begin]);
    const size_t middle = begin + (end - begin) / 2;
    out_.sql += "(";
    joined(children, begin, middle, separator);
    out_.sql += separator;
    joined(children, middle, end, separator);
    out_.sql += ")";
  }

  void leaf(const Constraint& k) {
    switch (k.op) {
      case Op::In:
        return inList(k);
      case Op::Ne:
      case Op::Nin:
        return negated(k);
      case Op::Exists:
        return exists(k.field, k.value.get<bool>());
      case Op::Regex:
        return regex(k.field, k.value.get<std::string>());
      case Op::All:
        return containsAll(k);
      case Op::InQuery:
      case Op::NotInQuery:
      case Op::Select:
      case Op::DontSelect:
        throw StoreError("a subquery reached the store unresolved");
      default:
        return compare(k.field, k.op, k.value);
    }
  }

  // Ne and Nin hold where Eq and In do not, rows without the field included: a comparison
  // with a missing field is NULL in SQL, which counts as not matching.
  void negated(const Constraint& k) {
    out_.sql += "(NOT IFNULL(";
    leaf(Constraint{k.field, k.op == Op::Ne ? Op::Eq : Op::In, k.value, nullptr});
    out_.sql += ", 0))";
  }

  void exists(const std::string& field, bool present) {
    if (columnFor(field)) {
      out_.sql += present ? "1" : "0";
      return;
    }
    out_.sql += present ? "(json_type(o.doc, ?) IS NOT NULL)" : "(json_type(o.doc, ?) IS NULL)";
    path(field);
  }

  void regex(const std::string& field, const std::string& pattern) {
    if (const char* column = columnFor(field)) {
      out_.sql += std::string("vantrel_regexp(?, ") + column + ")";
      out_.binds.emplace_back(pattern);
      return;
    }
    out_.sql += "(json_type(o.doc, ?) = 'text' AND vantrel_regexp(?, json_extract(o.doc, ?)))";
    path(field);
    out_.binds.emplace_back(pattern);
    path(field);
  }

  // Every value is an element of the list (a single value counts as a list of one).
  void containsAll(const Constraint& k) {
    if (k.value.empty()) {
      out_.sql += "0";
      return;
    }
    out_.sql += "(";
    bool first = true;
    for (const Value& v : k.value) {
      if (!first) out_.sql += " AND ";
      first = false;
      if (isPointer(v)) {
        compare(k.field, Op::Eq, v);
        continue;
      }
      out_.sql += "EXISTS (SELECT 1 FROM json_each(o.doc, ?) AS e WHERE ";
      path(k.field);
      element(v);
      out_.sql += ")";
    }
    out_.sql += ")";
  }

  // An element `e` of json_each equal to the value, of the same type.
  void element(const Value& v) {
    if (v.is_boolean()) {
      out_.sql += "e.type = ?";
      out_.binds.emplace_back(std::string(v.get<bool>() ? "true" : "false"));
    } else if (v.is_number()) {
      out_.sql += "e.type IN ('integer', 'real') AND e.value = ?";
      bindNumber(v);
    } else if (v.is_string()) {
      out_.sql += "e.type = 'text' AND e.value = ?";
      out_.binds.emplace_back(v.get<std::string>());
    } else if (isDate(v)) {
      out_.sql += "e.type = 'object' AND json_extract(e.value, '$.iso') = ?";
      out_.binds.emplace_back(v["iso"].get<std::string>());
    } else {
      out_.sql += "0";
    }
  }

  void bindNumber(const Value& v) {
    if (v.is_number_float() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX))
      out_.binds.emplace_back(v.get<double>());
    else
      out_.binds.emplace_back(v.get<std::int64_t>());
  }

  void inList(const Constraint& k) {
    // Pointers of one class are one search of the pointer index; other values are equalities.
    Condition any;
    any.kind = Condition::Kind::AnyOf;
    std::map<std::string, Value> pointerIds;
    for (const Value& v : k.value) {
      if (isPointer(v))
        pointerIds[v["className"].get<std::string>()].push_back(v["objectId"]);
      else
        any.children.push_back(Condition::match(k.field, Op::Eq, v));
    }
    out_.sql += "(";
    bool first = true;
    for (const auto& [targetClass, ids] : pointerIds) {
      if (!first) out_.sql += " OR ";
      first = false;
      out_.sql += std::string("o.rid IN (") + kPointerRowsOfIds + ")";
      bindPointerRowsOfIds(className_, k.field, targetClass, ids, out_);
    }
    if (!any.children.empty()) {
      if (!first) out_.sql += " OR ";
      first = false;
      condition(any);
    }
    if (first) out_.sql += "0";
    out_.sql += ")";
  }

  void path(const std::string& field, const char* suffix = "") { out_.binds.emplace_back("$." + field + suffix); }

  // The comparable text of a field holding a date record or a text.
  void textOrDateExpression(const std::string& field) {
    out_.sql +=
        "(CASE json_type(o.doc, ?) WHEN 'text' THEN json_extract(o.doc, ?) "
        "WHEN 'object' THEN json_extract(o.doc, ?) END)";
    path(field);
    path(field);
    path(field, ".iso");
  }

  void compare(const std::string& field, Op op, const Value& v) {
    const char* column = columnFor(field);
    const char* sqlOp = sqlOperator(op);
    if (isPointer(v)) {
      // Pointer equality uses the index of pointers; it also matches lists holding the pointer.
      out_.sql +=
          "o.rid IN (SELECT object_rid FROM pointers WHERE class_name = ? AND field = ? "
          "AND target_id = ? AND target_class = ?)";
      out_.binds.emplace_back(className_);
      out_.binds.emplace_back(field);
      out_.binds.emplace_back(v["objectId"].get<std::string>());
      out_.binds.emplace_back(v["className"].get<std::string>());
      return;
    }
    if (column) {
      if (v.is_string() || isDate(v)) {
        out_.sql += std::string("(") + column + sqlOp + "?)";
        out_.binds.emplace_back(isDate(v) ? v["iso"].get<std::string>() : v.get<std::string>());
      } else {
        out_.sql += "0";  // these columns only ever hold texts
      }
      return;
    }
    if (const auto it = indexed_.find(field); it != indexed_.end() && indexedCompare(field, it->second, op, sqlOp, v))
      return;
    if (v.is_null()) {
      out_.sql += "(json_type(o.doc, ?) IS NULL OR json_type(o.doc, ?) = 'null')";
      path(field);
      path(field);
    } else if (v.is_boolean()) {
      out_.sql += "(json_type(o.doc, ?) = ?)";
      path(field);
      out_.binds.emplace_back(std::string(v.get<bool>() ? "true" : "false"));
    } else if (v.is_number()) {
      out_.sql += std::string("(json_type(o.doc, ?) IN ('integer', 'real') AND json_extract(o.doc, ?)") + sqlOp + "?)";
      path(field);
      path(field);
      if (v.is_number_float() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX))
        out_.binds.emplace_back(v.get<double>());
      else
        out_.binds.emplace_back(v.get<std::int64_t>());
    } else if (isDate(v)) {
      out_.sql += "(";
      textOrDateExpression(field);
      out_.sql += std::string(sqlOp) + "?)";
      out_.binds.emplace_back(v["iso"].get<std::string>());
    } else if (v.is_string()) {
      out_.sql += std::string("(json_type(o.doc, ?) = 'text' AND json_extract(o.doc, ?)") + sqlOp + "?)";
      path(field);
      path(field);
      out_.binds.emplace_back(v.get<std::string>());
    } else {
      out_.sql += "0";
    }
  }

  // The comparison written on the indexed expression alone where it can be, so that the index
  // answers it without reading the objects. SQLite orders NULL < numbers < texts, so a bound
  // keeps a range within its type: numbers below '', texts from ''. JSON booleans read as 1
  // and 0: an indexed field holds one type. Equalities still check the type (1 is not true).
  bool indexedCompare(const std::string& field, bool date, Op op, const char* sqlOp, const Value& v) {
    const std::string expression = indexedExpression(field, date);
    const bool ordered = op != Op::Eq;
    if (date) {
      if (!isDate(v)) return false;
      out_.sql += "(" + expression + sqlOp + "?" + (ordered ? " AND " + expression + " >= '')" : ")");
      out_.binds.emplace_back(v["iso"].get<std::string>());
      return true;
    }
    if (v.is_number()) {
      out_.sql += "(" + expression + sqlOp + "?";
      if (v.is_number_float() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX))
        out_.binds.emplace_back(v.get<double>());
      else
        out_.binds.emplace_back(v.get<std::int64_t>());
      if (op == Op::Gt || op == Op::Gte) {
        out_.sql += " AND " + expression + " < '')";
      } else if (op == Op::Eq) {
        out_.sql += " AND json_type(o.doc, ?) IN ('integer', 'real'))";
        path(field);
      } else {
        out_.sql += ")";
      }
      return true;
    }
    if (v.is_string()) {
      out_.sql +=
          "(" + expression + sqlOp + "?" + (op == Op::Lt || op == Op::Lte ? " AND " + expression + " >= '')" : ")");
      out_.binds.emplace_back(v.get<std::string>());
      return true;
    }
    if (v.is_boolean() && op == Op::Eq) {
      out_.sql += "(" + expression + " = ? AND json_type(o.doc, ?) = ?)";
      out_.binds.emplace_back(std::int64_t{v.get<bool>() ? 1 : 0});
      path(field);
      out_.binds.emplace_back(std::string(v.get<bool>() ? "true" : "false"));
      return true;
    }
    return false;
  }

  const std::string& className_;
  const IndexedFields& indexed_;
  SqlFragment out_;
};

void addPointerRows(const std::string& className, const std::string& field, const Value& pointer, SqlFragment& out) {
  if (!out.sql.empty()) out.sql += " UNION ";
  out.sql += kPointerRows;
  out.binds.emplace_back(className);
  out.binds.emplace_back(field);
  out.binds.emplace_back(pointer["objectId"].get<std::string>());
  out.binds.emplace_back(pointer["className"].get<std::string>());
}

// exact: the rows of the driver are exactly the rows the condition matches, so the
// condition need not be checked again on top.
bool driverOf(const std::string& className, const Condition& c, SqlFragment& out, bool& exact) {
  switch (c.kind) {
    case Condition::Kind::Leaf: {
      const Constraint& k = c.leaf;
      if (k.op == Op::Eq && isPointer(k.value)) {
        addPointerRows(className, k.field, k.value, out);
        exact = true;
        return true;
      }
      if (k.op == Op::In && !k.value.empty() &&
          std::all_of(k.value.begin(), k.value.end(), [](const Value& v) { return isPointer(v); })) {
        // One search per target class: a term per pointer would pass SQLite's compound select limit.
        std::map<std::string, Value> ids;
        for (const Value& v : k.value) ids[v["className"].get<std::string>()].push_back(v["objectId"]);
        for (const auto& [targetClass, list] : ids) {
          if (!out.sql.empty()) out.sql += " UNION ";
          out.sql += kPointerRowsOfIds;
          bindPointerRowsOfIds(className, k.field, targetClass, list, out);
        }
        exact = false;
        return true;
      }
      return false;
    }
    case Condition::Kind::All:
      // One narrowing child is enough; the full condition is checked on top.
      for (const Condition& child : c.children) {
        SqlFragment attempt;
        bool childExact = false;
        if (driverOf(className, child, attempt, childExact)) {
          if (!out.sql.empty()) out.sql += " UNION ";
          out.sql += attempt.sql;
          out.binds.insert(out.binds.end(), attempt.binds.begin(), attempt.binds.end());
          exact = childExact && c.children.size() == 1;
          return true;
        }
      }
      return false;
    case Condition::Kind::AnyOf: {
      if (c.children.empty()) return false;
      SqlFragment all;
      bool allExact = true;
      for (const Condition& child : c.children) {
        bool childExact = false;
        if (!driverOf(className, child, all, childExact)) return false;
        allExact = allExact && childExact;
      }
      if (!out.sql.empty()) out.sql += " UNION ";
      out.sql += all.sql;
      out.binds.insert(out.binds.end(), all.binds.begin(), all.binds.end());
      exact = allExact;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<SqlFragment> compileDriver(const std::string& className, const Condition& where, bool* exact) {
  SqlFragment driver;
  bool isExact = false;
  if (!driverOf(className, where, driver, isExact)) return std::nullopt;
  // SQLite takes at most 500 terms in a compound select; a longer $or is searched without.
  size_t terms = 1;
  for (size_t at = driver.sql.find(" UNION "); at != std::string::npos; at = driver.sql.find(" UNION ", at + 1))
    ++terms;
  if (terms > kMaxUnionTerms) return std::nullopt;
  if (exact) *exact = isExact;
  return driver;
}

namespace {

// vantrel_regexp(pattern, text): the pattern is compiled once per statement (it is a bound
// parameter) and kept as the function's auxiliary data.
void regexpFunction(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[1]) != SQLITE_TEXT || sqlite3_value_type(args[0]) != SQLITE_TEXT) {
    sqlite3_result_int(context, 0);
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(args[1])),
                              static_cast<size_t>(sqlite3_value_bytes(args[1])));
  auto* kept = static_cast<BoundedRegex*>(sqlite3_get_auxdata(context, 0));
  if (!kept) {
    const std::string pattern(reinterpret_cast<const char*>(sqlite3_value_text(args[0])),
                              static_cast<size_t>(sqlite3_value_bytes(args[0])));
    sqlite3_set_auxdata(context, 0, new BoundedRegex(pattern), [](void* p) { delete static_cast<BoundedRegex*>(p); });
    kept = static_cast<BoundedRegex*>(sqlite3_get_auxdata(context, 0));
    if (!kept) {  // SQLite could not keep it: used once
      sqlite3_result_int(context, BoundedRegex(pattern).matches(text) ? 1 : 0);
      return;
    }
  }
  sqlite3_result_int(context, kept->matches(text) ? 1 : 0);
}

}  // namespace

void registerQueryFunctions(sqlite3* db) {
  sqlite3_create_function(db, "vantrel_regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, regexpFunction, nullptr,
                          nullptr);
}

SqlFragment compileCondition(const std::string& className, const Condition& where, const IndexedFields& indexed) {
  Compiler compiler(className, indexed);
  compiler.condition(where);
  return compiler.take();
}

SqlFragment compileOrder(const std::vector<OrderKey>& order, const IndexedFields& indexed) {
  SqlFragment out;
  out.sql = " ORDER BY ";
  for (const auto& key : order) {
    if (const char* column = columnFor(key.field)) {
      out.sql += column;
    } else if (const auto it = indexed.find(key.field); it != indexed.end()) {
      out.sql += indexedExpression(key.field, it->second);
    } else {
      // Dates sort by their iso text, other values by their JSON value.
      out.sql += "(CASE json_type(o.doc, ?) WHEN 'object' THEN json_extract(o.doc, ?) ELSE json_extract(o.doc, ?) END)";
      out.binds.emplace_back("$." + key.field);
      out.binds.emplace_back("$." + key.field + ".iso");
      out.binds.emplace_back("$." + key.field);
    }
    out.sql += key.descending ? " DESC, " : " ASC, ";
  }
  out.sql += "o.rid ASC";
  return out;
}

}  // namespace backend
