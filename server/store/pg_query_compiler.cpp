#include "store/pg_query_compiler.hpp"

#include <cctype>
#include <cstdint>
#include <map>

#include "store/pg_text_codec.hpp"
#include "store/store.hpp"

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

// The rows whose `field` holds a pointer to one of the ids of a JSON list bound as text.
const char* const kPointerRowsOfIds =
    "SELECT object_rid FROM pointers WHERE class_name = ? AND field = ? AND target_class = ? "
    "AND target_id IN (SELECT jsonb_array_elements_text(?::jsonb))";

void bindPointerRowsOfIds(const std::string& className, const std::string& field, const std::string& targetClass,
                          const Value& ids, SqlFragment& out) {
  out.binds.emplace_back(className);
  out.binds.emplace_back(field);
  out.binds.emplace_back(targetClass);
  out.binds.emplace_back(toStoredJson(dumpValue(ids)));
}

// A JSON number as jsonb compares it: exactly, whether integer or not.
std::string jsonNumber(const Value& v) { return dumpValue(v); }

}  // namespace

std::string pgRegexText(const std::string& re2Text) {
  // The flags regexText writes in front: "(?" letters of "ims" ")".
  std::string flags, body = re2Text;
  if (body.rfind("(?", 0) == 0) {
    const std::size_t close = body.find(')');
    const std::string letters = close == std::string::npos ? "" : body.substr(2, close - 2);
    if (!letters.empty() && letters.find_first_not_of("ims") == std::string::npos) {
      flags = letters;
      body = body.substr(close + 1);
    }
  }
  const bool dotAll = flags.find('s') != std::string::npos, lines = flags.find('m') != std::string::npos;
  // RE2: "." stops at a newline unless s, "^" and "$" are the text's ends unless m. PostgreSQL:
  // p keeps "." from newlines, n does too and makes "^" "$" match at lines, w only the latter.
  std::string out = "(?";
  if (flags.find('i') != std::string::npos) out += 'i';
  out += dotAll ? (lines ? "w" : "") : (lines ? "n" : "p");
  out += ')';
  if (out == "(?)") out.clear();
  // \Q...\E, which PostgreSQL lacks: the quoted characters, each escaped.
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body.compare(i, 2, "\\Q") != 0) {
      out += body[i];
      if (body[i] == '\\' && i + 1 < body.size()) out += body[++i];
      continue;
    }
    const std::size_t end = body.find("\\E", i + 2);
    const std::size_t stop = end == std::string::npos ? body.size() : end;
    for (std::size_t j = i + 2; j < stop; ++j) {
      const auto c = static_cast<unsigned char>(body[j]);
      if (c < 0x80 && !std::isalnum(c)) out += '\\';
      out += body[j];
    }
    i = end == std::string::npos ? body.size() : end + 1;
  }
  return out;
}

std::string pgIndexedExpression(const std::string& field, bool date) {
  // Field names are letters, digits and underscores (checked by the query parser and on
  // declaration), so the key may stand in the text.
  return date ? "((o.doc -> '" + field + "' ->> 'iso') COLLATE \"C\")" : "(o.doc -> '" + field + "')";
}

namespace {

class Compiler {
 public:
  Compiler(const std::string& className, const IndexedFields& indexed) : className_(className), indexed_(indexed) {}

  void condition(const Condition& c) {
    if (c.kind == Condition::Kind::Leaf) return leaf(c.leaf);
    if (c.children.empty()) {
      out_.sql += c.kind == Condition::Kind::All ? "TRUE" : "FALSE";
      return;
    }
    joined(c.children, 0, c.children.size(), c.kind == Condition::Kind::All ? " AND " : " OR ");
  }

  SqlFragment take() { return std::move(out_); }

 private:
  // Children [begin, end) joined in halves, as the SQLite store does: a long $or nests
  // log2(n) levels, not one per term.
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
    out_.sql += "(NOT COALESCE(";
    leaf(Constraint{k.field, k.op == Op::Ne ? Op::Eq : Op::In, k.value, nullptr});
    out_.sql += ", FALSE))";
  }

  // Present with any value, null included.
  void exists(const std::string& field, bool present) {
    if (columnFor(field)) {
      out_.sql += present ? "TRUE" : "FALSE";
      return;
    }
    out_.sql += "(";
    value(field);
    out_.sql += present ? " IS NOT NULL)" : " IS NULL)";
  }

  void regex(const std::string& field, const std::string& pattern) {
    if (const char* column = columnFor(field)) {
      out_.sql += std::string("(") + column + " ~ ?::text)";
      out_.binds.emplace_back(pgRegexText(pattern));
      return;
    }
    out_.sql += "(";
    type(field);
    out_.sql += " = 'string' AND (o.doc ->> ?::text) ~ ?::text)";
    out_.binds.emplace_back(field);
    out_.binds.emplace_back(pgRegexText(pattern));
  }

  // Every value is an element of the list (a single value counts as a list of one).
  void containsAll(const Constraint& k) {
    if (k.value.empty()) {
      out_.sql += "FALSE";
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
      out_.sql += "EXISTS (SELECT 1 FROM jsonb_array_elements(CASE jsonb_typeof";
      value(k.field);
      out_.sql += " WHEN 'array' THEN ";
      value(k.field);
      out_.sql += " ELSE jsonb_build_array";
      value(k.field);
      out_.sql += " END) AS e WHERE ";
      element(v);
      out_.sql += ")";
    }
    out_.sql += ")";
  }

  // An element `e` of the list equal to the value, of the same type.
  void element(const Value& v) {
    if (v.is_boolean() || v.is_number() || v.is_string()) {
      // jsonb equality keeps to the type: 1 is neither true nor "1".
      out_.sql += "e = ?::jsonb";
      out_.binds.emplace_back(dumpValue(v.is_string() ? Value(toStoredText(v.get<std::string>())) : v));
    } else if (isDate(v)) {
      out_.sql += "jsonb_typeof(e) = 'object' AND (e ->> 'iso') = ?::text";
      out_.binds.emplace_back(v["iso"].get<std::string>());
    } else {
      out_.sql += "FALSE";
    }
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
    if (first) out_.sql += "FALSE";
    out_.sql += ")";
  }

  // The field's value (jsonb), its key bound.
  void value(const std::string& field) {
    out_.sql += "(o.doc -> ?::text)";
    out_.binds.emplace_back(field);
  }

  void type(const std::string& field) {
    out_.sql += "jsonb_typeof";
    value(field);
  }

  // The comparable text of a field holding a date record or a text.
  void textOrDateExpression(const std::string& field) {
    out_.sql += "(CASE ";
    type(field);
    out_.sql += " WHEN 'string' THEN o.doc ->> ?::text WHEN 'object' THEN o.doc -> ?::text ->> 'iso' END)";
    out_.binds.emplace_back(field);
    out_.binds.emplace_back(field);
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
        out_.sql += std::string("(") + column + sqlOp + "?::text)";
        out_.binds.emplace_back(isDate(v) ? v["iso"].get<std::string>() : v.get<std::string>());
      } else {
        out_.sql += "FALSE";  // these columns only ever hold texts
      }
      return;
    }
    if (const auto it = indexed_.find(field); it != indexed_.end() && indexedCompare(field, it->second, op, sqlOp, v))
      return;
    if (v.is_null()) {
      out_.sql += "(COALESCE(";
      type(field);
      out_.sql += ", 'null') = 'null')";
    } else if (v.is_boolean()) {
      out_.sql += "(";
      value(field);
      out_.sql += " = ?::jsonb)";
      out_.binds.emplace_back(std::string(v.get<bool>() ? "true" : "false"));
    } else if (v.is_number()) {
      // jsonb orders numbers by value and never errs on another type: no cast needed.
      out_.sql += "(";
      type(field);
      out_.sql += " = 'number' AND ";
      value(field);
      out_.sql += std::string(sqlOp) + "?::jsonb)";
      out_.binds.emplace_back(jsonNumber(v));
    } else if (isDate(v)) {
      out_.sql += "(";
      textOrDateExpression(field);
      out_.sql += std::string(" COLLATE \"C\"") + sqlOp + "?::text)";
      out_.binds.emplace_back(v["iso"].get<std::string>());
    } else if (v.is_string()) {
      out_.sql += "(";
      type(field);
      out_.sql += std::string(" = 'string' AND (o.doc ->> ?::text) COLLATE \"C\"") + sqlOp + "?::text)";
      out_.binds.emplace_back(field);
      out_.binds.emplace_back(v.get<std::string>());
    } else {
      out_.sql += "FALSE";
    }
  }

  // The comparison written on the indexed expression, so that the index answers it. jsonb
  // orders by type first (null, texts, numbers, booleans, then the rest), so a range keeps
  // to its type with a test of the type.
  bool indexedCompare(const std::string& field, bool date, Op op, const char* sqlOp, const Value& v) {
    const std::string expression = pgIndexedExpression(field, date);
    if (date) {
      if (!isDate(v)) return false;
      out_.sql += "(" + expression + sqlOp + "?::text)";
      out_.binds.emplace_back(v["iso"].get<std::string>());
      return true;
    }
    const char* typeName = v.is_number() ? "number" : v.is_string() ? "string" : v.is_boolean() ? "boolean" : nullptr;
    if (!typeName || (v.is_boolean() && op != Op::Eq)) return false;
    out_.sql += "(" + expression + sqlOp + "?::jsonb";
    out_.binds.emplace_back(dumpValue(v.is_string() ? Value(toStoredText(v.get<std::string>())) : v));
    if (op != Op::Eq) out_.sql += std::string(" AND jsonb_typeof") + expression + " = '" + typeName + "'";
    out_.sql += ")";
    return true;
  }

  const std::string& className_;
  const IndexedFields& indexed_;
  SqlFragment out_;
};

}  // namespace

SqlFragment pgCompileCondition(const std::string& className, const Condition& where, const IndexedFields& indexed) {
  Compiler compiler(className, indexed);
  compiler.condition(where);
  return compiler.take();
}

SqlFragment pgCompileOrder(const std::vector<OrderKey>& order, const IndexedFields& indexed) {
  SqlFragment out;
  out.sql = " ORDER BY ";
  for (const auto& key : order) {
    if (const char* column = columnFor(key.field)) {
      out.sql += column;
    } else if (const auto it = indexed.find(key.field); it != indexed.end()) {
      out.sql += pgIndexedExpression(key.field, it->second);
    } else {
      // Dates sort by their iso text, other values by their JSON value; null as missing.
      out.sql +=
          "(CASE jsonb_typeof(o.doc -> ?::text) WHEN 'object' THEN o.doc -> ?::text -> 'iso' "
          "WHEN 'null' THEN NULL ELSE o.doc -> ?::text END)";
      out.binds.emplace_back(key.field);
      out.binds.emplace_back(key.field);
      out.binds.emplace_back(key.field);
    }
    out.sql += key.descending ? " DESC NULLS LAST, " : " ASC NULLS FIRST, ";
  }
  out.sql += "o.rid ASC";
  return out;
}

}  // namespace backend
